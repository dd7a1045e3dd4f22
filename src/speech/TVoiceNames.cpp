/*
 * Builds the names shown for voices and puts the voices in display order. Arranged gives each
 * copied token its name through Name, then sorts by group and, in the last two groups, by that new
 * name, so naming has to come before sorting. Name picks its route from the token's Family; where
 * the Japanese tables lack an entry, the original text stays, so a gap costs a translation and not
 * the voice.
 */
#include "TVoiceNames.h"

#include <QCollator>
#include <QFileInfo>
#include <QLocale>

#include <algorithm>

namespace {
// A pair of texts. In the tables Translated searches, English is the key, matched whole and
// case-sensitively; for FliteVoices that key is the voice's Id.
struct TPhrase
{
    const char *English;
    const char *Japanese;  // UTF-8
};

// Has to stay above EspeakPrefix, whose initialiser reads it: constants in one source file are
// initialised in order of definition.
const QString Dash = QStringLiteral(" \u2013 ");
const QString EspeakPrefix = QStringLiteral("espeak-ng") + Dash;

// Open JTalk's voices known by their file name, named by what they sound like.
struct TKnownVoice
{
    // The file name without folder and last suffix, as OpenJTalkName compares it.
    const char *File;
    TPhrase Name;
};
constexpr TKnownVoice OpenJTalkVoices[] = {
    {"nitech_jp_atr503_m001", {"male", "男性"}},
};

// Flite's voices by short name, in Japanese; their English names come from Flite's list.
constexpr TPhrase FliteVoices[] = {
    {"slt", "slt、女性 (米国英語)"},
    {"rms", "rms、男性 (米国英語)"},
    {"awb", "awb、男性 (英語、スコットランド訛り)"},
    {"kal16", "kal16、男性 (米国英語)"},
    {"kal", "kal、男性 (米国英語、8 kHz)"},
};

// The languages of espeak-ng's more common voices, as espeak-ng names them.
constexpr TPhrase Languages[] = {
    {"Arabic", "アラビア語"},
    {"Chinese", "中国語"},
    {"Czech", "チェコ語"},
    {"Danish", "デンマーク語"},
    {"Dutch", "オランダ語"},
    {"English", "英語"},
    {"Finnish", "フィンランド語"},
    {"French", "フランス語"},
    {"German", "ドイツ語"},
    {"Greek", "ギリシャ語"},
    {"Hindi", "ヒンディー語"},
    {"Hungarian", "ハンガリー語"},
    {"Indonesian", "インドネシア語"},
    {"Italian", "イタリア語"},
    {"Japanese", "日本語"},
    {"Korean", "韓国語"},
    {"Norwegian Bokmål", "ノルウェー語 (ブークモール)"},
    {"Polish", "ポーランド語"},
    {"Portuguese", "ポルトガル語"},
    {"Romanian", "ルーマニア語"},
    {"Russian", "ロシア語"},
    {"Spanish", "スペイン語"},
    {"Swedish", "スウェーデン語"},
    {"Thai", "タイ語"},
    {"Turkish", "トルコ語"},
    {"Ukrainian", "ウクライナ語"},
    {"Vietnamese", "ベトナム語"},
};

// The parts in parentheses of those voices' names: regions, variants.
constexpr TPhrase Variants[] = {
    {"America", "アメリカ"},
    {"America, New York City", "アメリカ、ニューヨーク"},
    {"Belgium", "ベルギー"},
    {"Brazil", "ブラジル"},
    {"Cantonese", "広東語"},
    {"Cantonese, latin as Jyutping", "広東語、ローマ字は粤拼"},
    {"Caribbean", "カリブ"},
    {"Central", "中部"},
    {"France", "フランス"},
    {"Great Britain", "イギリス"},
    {"Lancaster", "ランカスター"},
    {"Latin America", "ラテンアメリカ"},
    {"Latvia", "ラトビア"},
    {"Mandarin, latin as English", "標準語、ローマ字は英語"},
    {"Mandarin, latin as Pinyin", "標準語、ローマ字はピンイン"},
    {"Northern", "北部"},
    {"Portugal", "ポルトガル"},
    {"Received Pronunciation", "容認発音"},
    {"Scotland", "スコットランド"},
    {"Southern", "南部"},
    {"Spain", "スペイン"},
    {"Switzerland", "スイス"},
    {"West Midlands", "ウェスト・ミッドランズ"},
};

// Exact match: "ja-JP" or "JA" counts as English.
bool IsJapanese(const QString &languageCode)
{
    return languageCode == QStringLiteral("ja");
}

// Linear search, first match wins. An empty result means "no entry", and callers then fall back to
// the text they already have. N is deduced, so tables of different lengths share this code.
template <size_t N> QString Translated(const TPhrase (&table)[N], const QString &english)
{
    for (const TPhrase &phrase : table) {
        if (english == QLatin1String(phrase.English))
            return QString::fromUtf8(phrase.Japanese);
    }
    return {};
}

// "English (America)" as "英語 (アメリカ)"; a part the tables do not know stays English.
QString JapaneseEspeakName(const QString &name)
{
    // For "English (America)" open is 7, language is "English" and inner is "America". A name that
    // starts with " (" or does not end in ")" is looked up whole.
    const qsizetype open = name.indexOf(QStringLiteral(" ("));
    const bool variant = open > 0 && name.endsWith(u')');
    const QString language = variant ? name.left(open) : name;
    const QString japanese = Translated(Languages, language);
    if (!variant)
        return japanese.isEmpty() ? name : japanese;
    // Skips the blank and the bracket, then drops the closing one; the test for ")" above
    // guarantees there is a character to chop.
    const QString inner = name.mid(open + 2).chopped(1);
    const QString japaneseInner = Translated(Variants, inner);
    return (japanese.isEmpty() ? language : japanese) + QStringLiteral(" (")
           + (japaneseInner.isEmpty() ? inner : japaneseInner) + u')';
}

// The primary language (the low ten bits) of a Windows language identifier.
constexpr unsigned PrimaryLanguage(unsigned lcid)
{
    // 0x409 and 0x809 both give 0x009, so US and British English count as one language; 0x411
    // gives 0x011.
    return lcid & 0x3ffu;
}

// One matching identifier is enough: "411 409" fits either window language. Parts that are not
// hexadecimal are skipped, and an empty Language gives false, which puts the voice in the last
// group.
bool SpeaksWindowLanguage(const TVoiceToken &voice, const QString &languageCode)
{
    const unsigned wanted = PrimaryLanguage(IsJapanese(languageCode) ? 0x411u : 0x409u);
    for (const QString &id : voice.Language.split(u' ', Qt::SkipEmptyParts)) {
        bool ok = false;
        const unsigned lcid = id.toUInt(&ok, 16);
        if (ok && PrimaryLanguage(lcid) == wanted)
            return true;
    }
    return false;
}
}  // namespace

QString TVoiceNames::OpenJTalkName(const QString &voiceFile, const QString &languageCode)
{
    const bool japanese = IsJapanese(languageCode);
    // Drops the folder and only the last suffix, so earlier dots stay in the name.
    const QString base = QFileInfo(voiceFile).completeBaseName();
    QString name;
    for (const TKnownVoice &known : OpenJTalkVoices) {
        if (base == QLatin1String(known.File))
            name = japanese ? QString::fromUtf8(known.Name.Japanese) : QString::fromLatin1(known.Name.English);
    }
    if (name.isEmpty()) {
        // Works on a copy because replace changes the string in place and base is still needed
        // below. "my-voice_a" becomes "My Voice A".
        QStringList words = QString(base).replace(u'-', u' ').replace(u'_', u' ').split(u' ', Qt::SkipEmptyParts);
        // Skipping empty parts above guarantees each word a first character.
        for (QString &word : words)
            word[0] = word.at(0).toUpper();
        // A base made only of separators, such as "__", leaves no words and is shown unchanged.
        name = words.isEmpty() ? base : words.join(u' ');
    }
    return QStringLiteral("Open JTalk") + Dash + name + QStringLiteral(" (")
           + (japanese ? QStringLiteral("日本語") : QStringLiteral("Japanese")) + u')';
}

QString TVoiceNames::Name(const TVoiceToken &voice, const QString &languageCode)
{
    // Tested before the language, since this family's name is built from its file in English too.
    if (voice.Family == TVoiceToken::OpenJTalkFamily)
        return OpenJTalkName(voice.Id, languageCode);
    if (!IsJapanese(languageCode))
        return voice.Description;
    if (voice.Family == TVoiceToken::FliteFamily) {
        const QString japanese = Translated(FliteVoices, voice.Id);
        return japanese.isEmpty() ? voice.Description : QStringLiteral("Flite") + Dash + japanese;
    }
    // The prefix is taken off for the lookup and put back afterwards; with it, no language in the
    // table would match.
    if (voice.Description.startsWith(EspeakPrefix))
        return EspeakPrefix + JapaneseEspeakName(voice.Description.mid(EspeakPrefix.size()));
    return JapaneseEspeakName(voice.Description);
}

QList<TVoiceToken> TVoiceNames::Arranged(const QList<TVoiceToken> &voices, const QString &languageCode)
{
    // Group 0: Open JTalk, 1: Flite, 2: espeak-ng in the window's language, 3: the rest.
    const auto group = [&languageCode](const TVoiceToken &voice) {
        // The numbers are sort keys: Arranged compares them directly, and 2 and above also means
        // "sort by name".
        if (voice.Family == TVoiceToken::OpenJTalkFamily)
            return 0;
        if (voice.Family == TVoiceToken::FliteFamily)
            return 1;
        return SpeaksWindowLanguage(voice, languageCode) ? 2 : 3;
    };
    QList<TVoiceToken> arranged;
    arranged.reserve(voices.size());
    // Taken by value, so renaming leaves the caller's list untouched.
    for (TVoiceToken voice : voices) {
        voice.Description = Name(voice, languageCode);
        arranged.append(voice);
    }
    QCollator collator(QLocale(IsJapanese(languageCode) ? QLocale::Japanese : QLocale::English));
    // Compares digit runs as numbers: "Voice 2" comes before "Voice 10".
    collator.setNumericMode(true);
    // Within groups 0 and 1 the comparison is false both ways, so those voices count as equal and
    // only a stable sort keeps them in the order given.
    std::stable_sort(arranged.begin(), arranged.end(), [&](const TVoiceToken &a, const TVoiceToken &b) {
        const int groupA = group(a), groupB = group(b);
        if (groupA != groupB)
            return groupA < groupB;
        return groupA >= 2 && collator.compare(a.Description, b.Description) < 0;
    });
    return arranged;
}
