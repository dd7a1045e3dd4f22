#include "TMecabReading.h"

#include <QByteArray>
#include <QFile>
#include <QFileInfo>
#include <QList>
#include <QtDebug>

#include <mecab.h>

namespace {

// The fields of an IPA dictionary entry: part of speech, three sub-classes, conjugation
// type and form, base form, reading, pronunciation. Unknown words have only the first 7.
constexpr int PartOfSpeechField = 0;
constexpr int PronunciationField = 8;

// Kana, kanji, the iteration mark 々 (all three by their script) and the long-vowel mark
// ー, which belongs to no script of its own.
bool IsJapaneseScript(char32_t c)
{
    if (c == U'ー')
        return true;
    const QChar::Script script = QChar::script(c);
    return script == QChar::Script_Hiragana || script == QChar::Script_Katakana || script == QChar::Script_Han;
}

// True when the word is written at least partly in Japanese script; such a word is
// replaced by its reading. Digits, Latin letters and punctuation are left as they are.
bool HasJapaneseScript(const QString &word)
{
    for (char32_t c : word.toUcs4()) {
        if (IsJapaneseScript(c))
            return true;
    }
    return false;
}

// A Latin letter or a digit: what espeak-ng reads as an English word or a number once a
// blank parts it from the kana around it.
bool IsLatinOrDigit(char32_t c)
{
    return QChar::isDigit(c) || (QChar::isLetter(c) && QChar::script(c) == QChar::Script_Latin);
}

// The text with a blank wherever a Latin letter or a digit and Japanese script meet.
// Touching kana, espeak-ng drops a lone Latin letter (Cセット is heard セット), and
// after a Latin word it reads the kana one by one, naming ー "Japanese letter"; parted
// by a blank, "CBT" is spelt, "15" read as a number and the kana read as words.
QString Spaced(const QString &text)
{
    const QList<uint> codePoints = text.toUcs4();
    QList<uint> spaced;
    spaced.reserve(codePoints.size() + codePoints.size() / 4);
    for (qsizetype i = 0; i < codePoints.size(); ++i) {
        if (i > 0) {
            const char32_t before = codePoints[i - 1];
            const char32_t after = codePoints[i];
            if ((IsLatinOrDigit(before) && IsJapaneseScript(after))
                || (IsJapaneseScript(before) && IsLatinOrDigit(after)))
                spaced << uint(' ');
        }
        spaced << codePoints[i];
    }
    return QString::fromUcs4(reinterpret_cast<const char32_t *>(spaced.constData()), spaced.size());
}

// The word as it is said, or an empty text when the dictionary gives no pronunciation.
QString Pronunciation(const char *feature)
{
    const QList<QByteArray> fields = QByteArray(feature).split(',');
    if (fields.size() <= PronunciationField)
        return {};
    const QByteArray &said = fields[PronunciationField];
    if (said.isEmpty() || said == "*")
        return {};
    // The dictionary keeps the written ヲ for the particle を, which is said オ
    // (は and へ already come as ワ and エ).
    if (said == "ヲ" && fields[PartOfSpeechField] == "助詞")
        return QStringLiteral("オ");
    return QString::fromUtf8(said);
}

}  // namespace

struct TMecabReading::TMecab
{
    MeCab::Model *Model = nullptr;
    MeCab::Tagger *Tagger = nullptr;
    MeCab::Lattice *Lattice = nullptr;

    ~TMecab()
    {
        MeCab::deleteLattice(Lattice);
        MeCab::deleteTagger(Tagger);  // before the model it was made from
        MeCab::deleteModel(Model);
    }
};

QString TMecabReading::DefaultDictionary()
{
    return QStringLiteral("/var/lib/mecab/dic/ipadic-utf8");
}

TMecabReading::TMecabReading(const QString &dictionaryFolder)
    : dictionaryFolder(dictionaryFolder)
{}

TMecabReading::~TMecabReading() = default;

bool TMecabReading::Load()
{
    std::lock_guard lock(mutex);
    return LoadLocked();
}

bool TMecabReading::LoadLocked()
{
    if (loadTried)
        return mecab != nullptr;
    loadTried = true;

    // Without the dictionary MeCab would only print an error; say it once, plainly.
    if (!QFileInfo(dictionaryFolder + QStringLiteral("/sys.dic")).isFile()) {
        qWarning("MeCab: no dictionary in %s; Japanese text is read as written", qUtf8Printable(dictionaryFolder));
        return false;
    }

    // "-r /dev/null": the dictionary is named here, so no mecabrc file is needed.
    const QByteArray folder = QFile::encodeName(dictionaryFolder);
    const char *arguments[] = {"mecab", "-r", "/dev/null", "-d", folder.constData()};
    auto loaded = std::make_unique<TMecab>();
    loaded->Model = MeCab::createModel(int(std::size(arguments)), const_cast<char **>(arguments));
    if (loaded->Model) {
        loaded->Tagger = loaded->Model->createTagger();
        loaded->Lattice = loaded->Model->createLattice();
    }
    if (!loaded->Tagger || !loaded->Lattice) {
        qWarning("MeCab: cannot load the dictionary in %s (%s); Japanese text is read as written",
                 qUtf8Printable(dictionaryFolder), MeCab::getLastError());
        return false;
    }
    mecab = std::move(loaded);
    return true;
}

QString TMecabReading::Reading(const QString &text)
{
    // Folded before MeCab sees it, so that full-width digits reach it as one number
    // ("１５" would be read digit by digit, イチゴ) and full-width letters as a Latin word.
    const QString folded = text.normalized(QString::NormalizationForm_KC);
    std::lock_guard lock(mutex);
    if (folded.isEmpty() || !LoadLocked())
        return Spaced(folded);
    return Spaced(WordsSaid(folded));
}

QString TMecabReading::WordsSaid(const QString &text)
{
    // MeCab takes the text as bytes with a length; a NUL would still end a word early.
    QByteArray sentence = text.toUtf8();
    sentence.replace('\0', ' ');
    MeCab::Lattice &lattice = *mecab->Lattice;
    lattice.set_sentence(sentence.constData(), size_t(sentence.size()));
    if (!mecab->Tagger->parse(&lattice)) {
        qWarning("MeCab: cannot analyse a text (%s); it is read as written", lattice.what());
        return text;
    }

    // The words point into the sentence; what lies between them (spaces) is copied as it is.
    QString reading;
    reading.reserve(text.size() * 2);
    qsizetype copied = 0;
    for (const MeCab::Node *node = lattice.bos_node(); node; node = node->next) {
        if (node->stat == MECAB_BOS_NODE || node->stat == MECAB_EOS_NODE)
            continue;
        const qsizetype at = node->surface - sentence.constData();
        if (at < copied || at + node->length > sentence.size())
            continue;  // not a piece of this sentence: never the case, but not trusted blindly
        reading += QString::fromUtf8(sentence.constData() + copied, at - copied);
        const QString word = QString::fromUtf8(sentence.constData() + at, node->length);
        const QString said = HasJapaneseScript(word) ? Pronunciation(node->feature) : QString();
        reading += said.isEmpty() ? word : said;
        copied = at + node->length;
    }
    reading += QString::fromUtf8(sentence.constData() + copied, sentence.size() - copied);
    lattice.clear();
    return reading;
}
