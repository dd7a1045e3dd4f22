/*
 * Tests how speech voices are listed, named, ordered and chosen, both on a small data folder
 * written at start-up and on the voices installed on the machine. Voice tokens come from the
 * hand-written helpers or from a listing, go into a catalogue, and are checked by id, shown
 * description and default index. The espeak-ng listing is also compared with what the library
 * itself reports. That comparison changes the library's global data path, and other tests change
 * an environment variable, so each helper restores that state before the next step relies on it.
 * Tests over the installed voices need real synthesiser data and the built Flite modules.
 */
#include <QtTest>

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <espeak-ng/espeak_ng.h>

#include <optional>

#include "TestFiles.h"
#include "app/TEspeakVoice.h"
#include "app/TInstalledVoices.h"
#include "audio/TSilentAudioOutput.h"
#include "core/TUiLanguage.h"
#include "speech/TVoiceCatalog.h"
#include "speech/TVoiceNames.h"
#include "speech/TVoiceToken.h"
#include "synth/espeak/TEspeakVoiceList.h"
#include "synth/flite/TFliteModule.h"

namespace {

// Builds the id from the description, so "Japanese" gives "id-Japanese". Without a description
// every voice gets the same id "id-", so tests that leave it out have to compare positions. The
// family is not set here.
TVoiceToken Voice(const QString &language, const QString &description = QString())
{
    return TVoiceToken{QStringLiteral("id-") + description, description, language};
}

// Takes family first, while the aggregate below is filled in the order id, description, language,
// family; a new member in TVoiceToken must not disturb that order.
TVoiceToken Token(const QString &family, const QString &id, const QString &description = QString(),
                  const QString &language = QString())
{
    return TVoiceToken{id, description, language, family};
}

// A machine's voices in no particular order, for the box's order.
const QList<TVoiceToken> MixedVoices{
    Token(TVoiceToken::EspeakFamily, "klingon", "espeak-ng – Klingon"),
    Token(TVoiceToken::FliteFamily, "slt", "Flite – slt, female (US English)", "409"),
    Token(TVoiceToken::EspeakFamily, "de", "espeak-ng – German", "407"),
    Token(TVoiceToken::EspeakFamily, "en", "espeak-ng – English (Great Britain)", "809"),
    Token(TVoiceToken::OpenJTalkFamily, "/v/nitech_jp_atr503_m001.htsvoice", "", "411"),
    Token(TVoiceToken::EspeakFamily, "ja", "espeak-ng – Japanese", "411"),
    Token(TVoiceToken::EspeakFamily, "af", "espeak-ng – Afrikaans", "436"),
    Token(TVoiceToken::EspeakFamily, "en-US", "espeak-ng – English (America)", "409 809"),
    Token(TVoiceToken::FliteFamily, "rms", "Flite – rms, male (US English)", "409"),
};

// Reduces a list to its ids in the same order, so that one comparison checks both which voices are
// present and how they are sorted.
QStringList Ids(const QList<TVoiceToken> &voices)
{
    QStringList ids;
    for (const TVoiceToken &voice : voices)
        ids.append(voice.Id);
    return ids;
}

struct TEspeakListed
{
    QString Identifier;
    QString Name;
};

// espeak-ng's own list for a data path. Only while no TEspeakVoice exists: it moves the
// library's global data path, and puts back the installed data's list afterwards.
QList<TEspeakListed> EspeakOwnList(const QString &dataPath = QString())
{
    // A named local keeps the encoded bytes alive while the library reads the raw pointer.
    const QByteArray path = QFile::encodeName(dataPath);
    // An empty path becomes a null pointer, which lets the library look up its default data folder
    // instead of a folder with an empty name.
    espeak_ng_InitializePath(dataPath.isEmpty() ? nullptr : path.constData());
    QList<TEspeakListed> listed;
    // The library returns an array of pointers ended by a null entry. The strings belong to the
    // library and are gone once the list is rebuilt, so they are copied into QString before the
    // path is switched back.
    for (const espeak_VOICE **v = espeak_ListVoices(nullptr); v && *v; ++v)
        listed.append({QString::fromUtf8((*v)->identifier), QString::fromUtf8((*v)->name)});
    // The path has to be reset before the voices are listed again: the second listing replaces the
    // library's cached list with one read from the default folder.
    espeak_ng_InitializePath(nullptr);
    espeak_ListVoices(nullptr);
    return listed;
}

// Sets an environment variable for one test, then puts it back.
class TScopedVariable
{
public:
    TScopedVariable(const char *name, const QByteArray &value)
        : name(name)
    {
        // Asking whether the variable is set, and not just reading it, separates an unset variable
        // from one set to nothing.
        if (qEnvironmentVariableIsSet(name))
            saved = qgetenv(name);
        qputenv(name, value);
    }
    ~TScopedVariable()
    {
        // A variable that was not set before is removed again. Setting it to an empty value would
        // leave the process in a different state from the one it started in.
        if (saved)
            qputenv(name, *saved);
        else
            qunsetenv(name);
    }

private:
    // Only the pointer is kept, so the name must outlive this object; the string literals passed
    // in the tests do.
    const char *name;
    // Stays empty when the variable was unset at construction, which tells the destructor to
    // remove it.
    std::optional<QByteArray> saved;
};

}  // namespace

class TestVoiceCatalog : public QObject
{
    Q_OBJECT

private:
    // Filled once in initTestCase and only read by the tests after that, so they do not depend on
    // each other's order. The folder is deleted along with the test object.
    QTemporaryDir fixture;

    // The data sits one level below the temporary folder, so tests can pass either this folder or
    // its parent.
    QString FixtureData() const { return fixture.path() + QStringLiteral("/espeak-ng-data"); }

    bool Write(const QString &relativePath, const QByteArray &content)
    {
        return WriteBytes(FixtureData() + u'/' + relativePath, content);
    }

private slots:
    // The machine's voices of every synthesiser: Open JTalk's first, then Flite's, then
    // espeak-ng's, each description naming its synthesiser, so the default is a natural
    // voice on a Japanese and on an English desktop.
    void installedVoicesPutNaturalVoicesFirst()
    {
        // The module folder must be set before the voices are listed, as the Flite voices counted
        // below come from there.
        TFliteModule::SetFolder(QStringLiteral(VOXTIDE_MODULE_DIR));
        const QList<TVoiceToken> voices = TInstalledVoices::List();
        const QStringList order{TVoiceToken::OpenJTalkFamily, TVoiceToken::FliteFamily, TVoiceToken::EspeakFamily};
        const QStringList names{QStringLiteral("Open JTalk"), QStringLiteral("Flite"), QStringLiteral("espeak-ng")};
        // Position in the order list of the family seen last. It may only grow, so a Flite voice
        // (1) after an espeak-ng voice (2) fails the check, which proves that each family forms
        // one unbroken block.
        int block = 0;
        QList<int> counts{0, 0, 0};
        for (const TVoiceToken &voice : voices) {
            // An unknown family gives -1, which is below any block. The check then fails and
            // leaves the test before -1 could be used as an index into the counts.
            const int family = int(order.indexOf(voice.Family));
            QVERIFY2(family >= block, qPrintable(voice.Description));
            block = family;
            ++counts[family];
            QVERIFY2(voice.Description.contains(names[family]), qPrintable(voice.Description));
        }
        QVERIFY(counts[0] >= 1);  // the installed nitech voice
        QCOMPARE(counts[1], 5);
        QVERIFY(counts[2] > 50);

        TVoiceCatalog catalog;
        catalog.Load(voices);
        // True asks for a Japanese voice and false for an English one. The first match in list
        // order wins, so this result depends on the block order checked above.
        QCOMPARE(catalog.At(catalog.ChooseDefaultVoice(true)).Family, TVoiceToken::OpenJTalkFamily);
        QCOMPARE(catalog.At(catalog.ChooseDefaultVoice(false)).Family, TVoiceToken::FliteFamily);
        QCOMPARE(catalog.At(catalog.ChooseDefaultVoice(false)).Id, QStringLiteral("slt"));
    }

    // A small espeak-ng data folder: stand-in phoneme data and dictionaries (only their
    // presence matters for the list), and voice files in the layouts espeak-ng reads.
    void initTestCase()
    {
        // Qt Test runs this function before the other tests wherever it is declared in the class.
        QVERIFY(fixture.isValid());
        bool ok = true;
        // There are dictionaries for en, xx and yy but none for zz; the voice files below rely on
        // that gap.
        for (const char *file : {"phontab", "phonindex", "phondata", "en_dict", "xx_dict", "yy_dict"})
            ok &= Write(QLatin1String(file), "x");
        // Two languages with priorities: the first one decides the sorting, and both add to the
        // language ids, giving "409 809".
        ok &= Write("lang/gmw/en-US", "name English (America)\nlanguage en-us 2\nlanguage en 3\n\nphonemes en-us\n");
        // Underscores in the name, Windows line ends and doubled spaces must all be cleaned away,
        // so that the name reads "English (Great Britain)".
        ok &= Write("lang/gmw/en", "name English_(Great_Britain)\r\nlanguage en-gb  2\r\nlanguage en 2\r\n");
        // Same first language as gmw/en-US but priority 1, so it sorts ahead of the priority 2
        // voices whatever its name.
        ok &= Write("lang/aa/en-low", "name English low\nlanguage en-us 1\n");
        // Ties with gmw/en-US on language and priority, which leaves the name to decide:
        // "Aardvark" comes before "English (America)".
        ok &= Write("lang/aa/en-b", "name Aardvark\nlanguage en-us 2\n");
        // Without a name line the file name is shown, and xx-abc maps to no language id.
        ok &= Write("lang/xx/noname", "language xx-abc\n");
        // No zz dictionary exists, but the dictionary line points to yy, so this voice stays in
        // the list. The text after // must not end up in the name.
        ok &= Write("lang/xx/dictline", "name Yankee // after a comment\nlanguage zz-yy\ndictionary yy\n");
        // Falls back on a dictionary for zz, which was not written, so the voice must be left out.
        ok &= Write("lang/xx/nodict", "name Zulu\nlanguage zz\n");
        // Both language lines are commented out, one in each comment style, so the file counts as
        // naming no language.
        ok &= Write("lang/xx/nolanguage", "name Nothing\n# language xx\n//language xx\nphonemes xx\n");
        ok &= Write("lang/xx/empty", "");
        // The content is valid and its dictionary exists, so only the leading dot in the file name
        // can keep it out.
        ok &= Write("lang/xx/.hidden", "name Hidden\nlanguage xx\n");
        ok &= Write("voices/!v/Alex", "language variant\nname Alex\n");
        ok &= Write("voices/mb/mb-en1", "name english-mb-en1\nlanguage en 2\n");
        // Lies directly in voices, so its id is plain "custom" with no folder in front. Its
        // language en-gb-x-custom sorts right after en-gb.
        ok &= Write("voices/custom", "name Custom\nlanguage en-gb-x-custom\n");
        QVERIFY(ok);
    }

    void chooseDefaultVoice_data()
    {
        QTest::addColumn<QStringList>("languages");
        QTest::addColumn<QString>("interfaceLocale");
        QTest::addColumn<int>("expected");

        const QString ja = QStringLiteral("ja_JP.UTF-8");
        const QString en = QStringLiteral("en_US.UTF-8");
        // With nothing loaded there is no index to return, hence -1; a filled catalogue without a
        // match gives 0 instead.
        QTest::newRow("no voices, Japanese") << QStringList{} << ja << -1;
        QTest::newRow("no voices, English") << QStringList{} << en << -1;
        QTest::newRow("Japanese after English") << QStringList{"409", "411"} << ja << 1;
        QTest::newRow("two Japanese voices: the first") << QStringList{"407", "411", "411 409"} << ja << 1;
        QTest::newRow("English interface, only Japanese") << QStringList{"411"} << en << 0;
        QTest::newRow("English interface passes Japanese over") << QStringList{"411", "409"} << en << 1;
        // The identifier must be found inside a longer value with mixed separators, not just when
        // it is the whole value.
        QTest::newRow("409 within other text") << QStringList{"411", "809 409;9"} << en << 1;
        // Anything but a Japanese interface takes the English rule, so the German voice at index 0
        // is passed over.
        QTest::newRow("German interface looks for 409") << QStringList{"407", "409"} << "de_DE.UTF-8" << 1;
        QTest::newRow("empty Language never matches") << QStringList{"", "411"} << ja << 1;
        QTest::newRow("no match: the first voice") << QStringList{"40c", "407"} << ja << 0;
    }
    void chooseDefaultVoice()
    {
        QFETCH(QStringList, languages);
        QFETCH(QString, interfaceLocale);
        QFETCH(int, expected);

        QList<TVoiceToken> voices;
        // These voices differ only in language, so the result is checked as an index.
        for (const QString &language : languages)
            voices.append(Voice(language));
        TVoiceCatalog catalog;
        catalog.Load(voices);
        QCOMPARE(catalog.ChooseDefaultVoice(TUiLanguage::IsJapanese(interfaceLocale)), expected);
    }

    void loadReplacesAndClearEmpties()
    {
        TVoiceCatalog catalog;
        catalog.Load({Voice("409", "English"), Voice("411", "Japanese")});
        QCOMPARE(catalog.Count(), 2);
        QCOMPARE(catalog.Descriptions(), (QStringList{"English", "Japanese"}));
        QCOMPARE(catalog.At(1).Id, QStringLiteral("id-Japanese"));
        QCOMPARE(catalog.At(1).Language, QStringLiteral("411"));

        catalog.Load({Voice("407", "German")});
        QCOMPARE(catalog.Descriptions(), QStringList{"German"});
        // No voice is Japanese, so the choice falls back to the first one.
        QCOMPARE(catalog.ChooseDefaultVoice(true), 0);
        // Index 1 was valid under the previous load. Out of range on either side gives an empty
        // token, so callers need no bounds check of their own.
        QVERIFY(catalog.At(1).Id.isEmpty());
        QVERIFY(catalog.At(-1).Id.isEmpty());

        catalog.Clear();
        QCOMPARE(catalog.Count(), 0);
        QVERIFY(catalog.Descriptions().isEmpty());
        QCOMPARE(catalog.ChooseDefaultVoice(false), -1);
    }

    void voiceNames_data()
    {
        QTest::addColumn<TVoiceToken>("voice");
        QTest::addColumn<QString>("language");
        QTest::addColumn<QString>("name");
        const QString jtalk = TVoiceToken::OpenJTalkFamily, flite = TVoiceToken::FliteFamily,
                      espeak = TVoiceToken::EspeakFamily;
        const TVoiceToken nitech = Token(jtalk, "/usr/share/hts-voice/nitech/nitech_jp_atr503_m001.htsvoice");
        QTest::newRow("nitech, Japanese") << nitech << "ja"
                                          << "Open JTalk – 男性 (日本語)";
        QTest::newRow("nitech, English") << nitech << "en"
                                         << "Open JTalk – male (Japanese)";
        // Both hyphens and underscores separate words, and the folder and file ending are dropped:
        // "tohoku-f01_neutral" becomes "Tohoku F01 Neutral".
        QTest::newRow("other voice file, words capitalised") << Token(jtalk, "/v/tohoku-f01_neutral.htsvoice") << "en"
                                                             << "Open JTalk – Tohoku F01 Neutral (Japanese)";
        // The doubled underscore must not leave a doubled space, and a path without a folder works
        // too.
        QTest::newRow("other voice file, Japanese") << Token(jtalk, "mei__normal.htsvoice") << "ja"
                                                    << "Open JTalk – Mei Normal (日本語)";
        const TVoiceToken slt = Token(flite, "slt", "Flite – slt, female (US English)");
        QTest::newRow("Flite, Japanese") << slt << "ja"
                                         << "Flite – slt、女性 (米国英語)";
        QTest::newRow("Flite, English") << slt << "en"
                                        << "Flite – slt, female (US English)";
        QTest::newRow("unknown Flite voice keeps its name") << Token(flite, "xyz", "Flite – xyz") << "ja"
                                                            << "Flite – xyz";
        const TVoiceToken american = Token(espeak, "gmw/en-US", "espeak-ng – English (America)");
        QTest::newRow("espeak-ng, Japanese") << american << "ja"
                                             << "espeak-ng – 英語 (アメリカ)";
        QTest::newRow("espeak-ng, English") << american << "en"
                                            << "espeak-ng – English (America)";
        // Language and region are translated separately, so an unknown region does not hold back
        // the known language.
        QTest::newRow("unknown region stays English") << Token(espeak, "x", "espeak-ng – English (Lancashire)") << "ja"
                                                      << "espeak-ng – 英語 (Lancashire)";
        QTest::newRow("unknown language stays English") << Token(espeak, "x", "espeak-ng – Klingon") << "ja"
                                                        << "espeak-ng – Klingon";
        QTest::newRow("without the family's prefix") << Token(espeak, "x", "Japanese") << "ja"
                                                     << "日本語";
    }
    void voiceNames()
    {
        QFETCH(TVoiceToken, voice);
        QFETCH(QString, language);
        QFETCH(QString, name);
        QCOMPARE(TVoiceNames::Name(voice, language), name);
    }

    // Natural voices first in their own order, then espeak-ng's voices of the window's
    // language, then the rest by shown name; the default rule then picks a natural voice.
    void arrangedForTheWindowLanguage_data()
    {
        QTest::addColumn<QString>("language");
        QTest::addColumn<QStringList>("ids");
        QTest::addColumn<QString>("defaultId");
        const QString nitech = QStringLiteral("/v/nitech_jp_atr503_m001.htsvoice");
        // slt stays ahead of rms although "rms" sorts first by name, because natural voices are
        // not sorted by name. Only "ja" matches the window, and the other espeak-ng voices follow
        // in the order of their Japanese names.
        QTest::newRow("Japanese window") << "ja" << QStringList{nitech,    "slt", "rms",   "ja", "af",
                                                                "klingon", "de",  "en-US", "en"}
                                         << nitech;
        // Two espeak-ng voices match here and are sorted by name, "English (America)" before
        // "English (Great Britain)". The default skips the nitech voice at index 0, as its
        // language is 411 and not 409.
        QTest::newRow("English window") << "en"
                                        << QStringList{nitech, "slt", "rms", "en-US", "en", "af", "de", "ja", "klingon"}
                                        << "slt";
    }
    void arrangedForTheWindowLanguage()
    {
        QFETCH(QString, language);
        QFETCH(QStringList, ids);
        QFETCH(QString, defaultId);
        const QList<TVoiceToken> arranged = TVoiceNames::Arranged(MixedVoices, language);
        QCOMPARE(Ids(arranged), ids);
        // Index 1 is slt in both lists, which makes them comparable here: arranging also replaces
        // the description with the name shown in that language.
        QCOMPARE(arranged.at(1).Description, TVoiceNames::Name(MixedVoices.at(1), language));

        // The catalogue arranges from the voices as loaded, whatever it showed before.
        TVoiceCatalog catalog;
        catalog.Load(MixedVoices);
        // Arranging for the other language first would expose code that sorts or translates its
        // own earlier output, since names already in Japanese no longer match the English ones.
        catalog.Arrange(language == "ja" ? "en" : "ja");
        catalog.Arrange(language);
        for (int i = 0; i < arranged.size(); ++i) {
            QCOMPARE(catalog.At(i).Description, arranged.at(i).Description);
            QCOMPARE(catalog.IndexOf(arranged.at(i)), i);
        }
        QCOMPARE(catalog.At(catalog.ChooseDefaultVoice(language == "ja")).Id, defaultId);
        // An espeak-ng voice with the id "ja" is loaded, but no Flite one, so a lookup has to
        // compare the family as well as the id.
        QCOMPARE(catalog.IndexOf(Token(TVoiceToken::FliteFamily, "ja")), -1);
    }

    void languageIds_data()
    {
        QTest::addColumn<QStringList>("tags");
        QTest::addColumn<QString>("ids");
        // Each tag adds its own identifier in tag order: en-us gives 409, then en gives 809.
        QTest::newRow("US English, then English") << QStringList{"en-us", "en"} << "409 809";
        QTest::newRow("British English") << QStringList{"en-gb", "en"} << "809";
        QTest::newRow("Caribbean English stays clear of 409") << QStringList{"en-029", "en"} << "809";
        // The full tag is unknown, so its last part is dropped and en-us supplies 409.
        QTest::newRow("a dialect takes its parent's") << QStringList{"en-us-nyc"} << "409";
        QTest::newRow("letter case") << QStringList{"EN-US"} << "409";
        QTest::newRow("Japanese") << QStringList{"ja"} << "411";
        // Three tags but two identifiers: one that adds nothing new leaves no gap or repeat in the
        // result.
        QTest::newRow("Cantonese") << QStringList{"yue", "zh-yue", "zh"} << "c04 804";
        QTest::newRow("Mandarin") << QStringList{"cmn-latn-pinyin", "zh-cmn", "zh"} << "804";
        QTest::newRow("Brazilian Portuguese") << QStringList{"pt-br", "pt"} << "416 816";
        QTest::newRow("Latin American Spanish") << QStringList{"es-419", "es-mx", "es"} << "580a 80a c0a";
        QTest::newRow("Norwegian") << QStringList{"nb", "no"} << "414";
        QTest::newRow("private-use subtags") << QStringList{"vi-vn-x-central"} << "42a";
        QTest::newRow("no identifier") << QStringList{"eo"} << "";
        QTest::newRow("unknown, then known") << QStringList{"jbo", "de"} << "407";
        QTest::newRow("no tags") << QStringList{} << "";
    }
    void languageIds()
    {
        QFETCH(QStringList, tags);
        QFETCH(QString, ids);
        QCOMPARE(TEspeakVoiceList::LanguageIds(tags), ids);
    }

    // Ordered as espeak-ng orders (first language, its priority, name), without variants,
    // mbrola voices, files naming no language and voices whose dictionary is missing.
    void fixtureList()
    {
        // Sorted by first language: en-gb, en-gb-x-custom, the three en-us voices, xx-abc, zz-yy.
        // Ids are paths relative to lang or voices.
        const QList<TVoiceToken> voices = TEspeakVoiceList::Installed(FixtureData());
        QCOMPARE(Ids(voices),
                 (QStringList{"gmw/en", "custom", "aa/en-low", "aa/en-b", "gmw/en-US", "xx/noname", "xx/dictline"}));
        QCOMPARE(voices.at(0).Description, QStringLiteral("English (Great Britain)"));
        QCOMPARE(voices.at(0).Language, QStringLiteral("809"));
        QCOMPARE(voices.at(4).Description, QStringLiteral("English (America)"));
        QCOMPARE(voices.at(4).Language, QStringLiteral("409 809"));
        QCOMPARE(voices.at(5).Description, QStringLiteral("noname"));
        // No known identifier gives an empty language, and the voice is still listed.
        QCOMPARE(voices.at(5).Language, QString());
        QCOMPARE(voices.at(6).Description, QStringLiteral("Yankee"));

        // espeak-ng agrees, apart from the voice it lists without a dictionary.
        QStringList espeakIds;
        for (const TEspeakListed &listed : EspeakOwnList(FixtureData()))
            espeakIds.append(listed.Identifier);
        // Removed from the library's list only, after which both lists must agree in content and
        // in order.
        espeakIds.removeOne(QStringLiteral("xx/nodict"));
        QCOMPARE(Ids(voices), espeakIds);

        // The folder holding espeak-ng-data works as well.
        QCOMPARE(Ids(TEspeakVoiceList::Installed(fixture.path())), Ids(voices));
    }

    void unusableDataGivesNoVoices()
    {
        QVERIFY(TEspeakVoiceList::Installed(fixture.path() + QStringLiteral("/missing")).isEmpty());

        QTemporaryDir copy;
        QVERIFY(copy.isValid());
        // The files go straight into this folder, with no espeak-ng-data level, so the listing
        // must accept a data folder under any name.
        QVERIFY(QFile::copy(FixtureData() + QStringLiteral("/en_dict"), copy.path() + QStringLiteral("/en_dict")));
        QVERIFY(QFile::copy(FixtureData() + QStringLiteral("/lang/gmw/en-US"), copy.path() + QStringLiteral("/en-US")));
        // The result is not checked here, because the rename below fails if the folder is not
        // there.
        QDir(copy.path()).mkdir(QStringLiteral("lang"));
        QVERIFY(QFile::rename(copy.path() + QStringLiteral("/en-US"), copy.path() + QStringLiteral("/lang/en-US")));
        // A voice and its dictionary are already in place, so the missing phoneme files alone must
        // empty the list.
        QVERIFY2(TEspeakVoiceList::Installed(copy.path()).isEmpty(), "no phoneme data");
        for (const char *file : {"phontab", "phonindex", "phondata"}) {
            // Each file is closed at the end of its turn, so its content is on disk before the
            // folder is listed again.
            QFile phonemes(copy.path() + u'/' + QLatin1String(file));
            QVERIFY(phonemes.open(QIODevice::WriteOnly) && phonemes.write("x") == 1);
        }
        // The voice now appears with nothing else changed, which proves that the phoneme files
        // were the cause. It lies directly in lang, so its id has no folder part.
        QCOMPARE(Ids(TEspeakVoiceList::Installed(copy.path())), QStringList{"en-US"});
    }

    // Without a path, ESPEAK_DATA_PATH decides, as for TEspeakVoice; a folder named
    // there that does not exist means no voices, as TEspeakVoice does not start.
    void dataPathFromEnvironment()
    {
        {
            // Names the parent folder, and the lookup has to find espeak-ng-data inside it. The
            // inner block ends this object's life, so the variable is restored before the second
            // one saves it.
            TScopedVariable path("ESPEAK_DATA_PATH", QFile::encodeName(fixture.path()));
            QCOMPARE(TEspeakVoiceList::DataFolder(), FixtureData());
            // The same seven voices that fixtureList checks by id.
            QCOMPARE(TEspeakVoiceList::Installed().size(), 7);
        }
        TScopedVariable path("ESPEAK_DATA_PATH", QFile::encodeName(fixture.path() + QStringLiteral("/missing")));
        QVERIFY(TEspeakVoiceList::Installed().isEmpty());
    }

    // The installed espeak-ng: exactly espeak-ng's own list, in its order.
    void installedMatchesEspeak()
    {
        const QList<TVoiceToken> voices = TEspeakVoiceList::Installed();
        // Safe to call here because no synthesiser voice is alive in this test; the helper would
        // move the data path under it.
        const QList<TEspeakListed> listed = EspeakOwnList();
        QVERIFY(!voices.isEmpty());
        // Compared before the loop, which uses one index for both lists.
        QCOMPARE(voices.size(), listed.size());
        for (int i = 0; i < voices.size(); ++i) {
            QCOMPARE(voices.at(i).Id, listed.at(i).Identifier);
            // Applies the expected clean-up to the library's raw name: underscores become spaces,
            // then runs of white space shrink to one.
            QCOMPARE(voices.at(i).Description, QString(listed.at(i).Name).replace(u'_', u' ').simplified());
        }
    }

    void installedDefaultVoices()
    {
        TVoiceCatalog catalog;
        catalog.Load(TEspeakVoiceList::Installed());

        const int english = catalog.ChooseDefaultVoice(false);
        QVERIFY(english >= 0);
        // Only the last part of the id counts, in lower case, so "gmw/en-US" is accepted whatever
        // its folder or letter case.
        QCOMPARE(catalog.At(english).Id.section(u'/', -1).toLower(), QStringLiteral("en-us"));
        QCOMPARE(catalog.At(english).Description, QStringLiteral("English (America)"));
        // The voice may carry several identifiers, such as "409 809", so 409 is looked for as a
        // whole entry.
        QVERIFY(catalog.At(english).Language.split(u' ').contains(QStringLiteral("409")));

        const int japanese = catalog.ChooseDefaultVoice(true);
        QVERIFY(japanese >= 0);
        QCOMPARE(catalog.At(japanese).Id.section(u'/', -1), QStringLiteral("ja"));
        QCOMPARE(catalog.At(japanese).Language, QStringLiteral("411"));
    }

    void installedIdsAcceptedByTheSynthesiser()
    {
        const QList<TVoiceToken> voices = TEspeakVoiceList::Installed();
        QVERIFY(!voices.isEmpty());
        // Takes ownership of the silent output, so nothing is heard. The object is destroyed when
        // the test returns, which keeps it clear of tests that move the library's data path.
        auto voice = TEspeakVoice::Create(std::make_unique<TSilentAudioOutput>());
        QVERIFY(voice);
        // Every listed id must be one the synthesiser can select; the failing id is printed.
        for (const TVoiceToken &token : voices)
            QVERIFY2(voice->SetVoice(token), qPrintable(token.Id));
    }
};

// Runs with a core application and no window system, so the tests also work without a display.
QTEST_GUILESS_MAIN(TestVoiceCatalog)
#include "test_voice_catalog.moc"
