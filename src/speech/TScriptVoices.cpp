/*
 * Gives each stretch of a text a voice by comparing the Unicode scripts of its letters with the
 * script a voice can read. The text is first cut by the splitter and each part gets a voice for
 * its dominant script; runs inside the part that this voice cannot read are then routed on their
 * own, and neighbours that end up with the same voice are joined again. A token with empty Id and
 * Family means that no voice was found and is passed on as a result, not an error. The voice list
 * is only read after construction, and searches take the first match, so its order settles ties.
 */
#include "TScriptVoices.h"

#include <QHash>
#include <QStringView>

#include "speech/TTextSplitter.h"

#include <algorithm>

namespace {

using TScript = TScriptVoices::TScript;

// The script each language is written in, by the first part of its tag, for the
// languages not written in Latin script.
TScript ScriptOfLanguage(QStringView language)
{
    static const QHash<QString, TScript> scripts = {
        {"ja", TScriptVoices::Japanese},  {"cmn", QChar::Script_Han},       {"yue", QChar::Script_Han},
        {"zh", QChar::Script_Han},        {"hak", QChar::Script_Han},       {"ko", QChar::Script_Hangul},
        {"ru", QChar::Script_Cyrillic},   {"uk", QChar::Script_Cyrillic},   {"be", QChar::Script_Cyrillic},
        {"bg", QChar::Script_Cyrillic},   {"mk", QChar::Script_Cyrillic},   {"sr", QChar::Script_Cyrillic},
        {"kk", QChar::Script_Cyrillic},   {"ky", QChar::Script_Cyrillic},   {"tt", QChar::Script_Cyrillic},
        {"ba", QChar::Script_Cyrillic},   {"cv", QChar::Script_Cyrillic},   {"el", QChar::Script_Greek},
        {"grc", QChar::Script_Greek},     {"ar", QChar::Script_Arabic},     {"fa", QChar::Script_Arabic},
        {"ur", QChar::Script_Arabic},     {"ug", QChar::Script_Arabic},     {"sd", QChar::Script_Arabic},
        {"he", QChar::Script_Hebrew},     {"th", QChar::Script_Thai},       {"hi", QChar::Script_Devanagari},
        {"mr", QChar::Script_Devanagari}, {"ne", QChar::Script_Devanagari}, {"kok", QChar::Script_Devanagari},
        {"bpy", QChar::Script_Bengali},   {"sa", QChar::Script_Devanagari}, {"bn", QChar::Script_Bengali},
        {"as", QChar::Script_Bengali},    {"gu", QChar::Script_Gujarati},   {"pa", QChar::Script_Gurmukhi},
        {"ta", QChar::Script_Tamil},      {"te", QChar::Script_Telugu},     {"kn", QChar::Script_Kannada},
        {"ml", QChar::Script_Malayalam},  {"si", QChar::Script_Sinhala},    {"or", QChar::Script_Oriya},
        {"my", QChar::Script_Myanmar},    {"ka", QChar::Script_Georgian},   {"hy", QChar::Script_Armenian},
        {"hyw", QChar::Script_Armenian},  {"am", QChar::Script_Ethiopic},   {"chr", QChar::Script_Cherokee},
    };
    // A tag missing from the table counts as Latin, so "de" needs no entry, but a new language in
    // another script must be added above or its voice will be given Latin text.
    return scripts.value(language.toString().toLower(), QChar::Script_Latin);
}

// The language whose voice reads a script best, where a script serves several.
QString PreferredLanguage(TScript script)
{
    switch (script) {
    case QChar::Script_Cyrillic:
        return QStringLiteral("ru");
    case QChar::Script_Greek:
        return QStringLiteral("el");
    case QChar::Script_Arabic:
        return QStringLiteral("ar");
    case QChar::Script_Devanagari:
        return QStringLiteral("hi");
    case QChar::Script_Bengali:
        return QStringLiteral("bn");
    case QChar::Script_Han:
        return QStringLiteral("cmn");
    case QChar::Script_Latin:
        return QStringLiteral("en");
    default:
        // Scripts without a preference, such as Hangul, give an empty string; callers test for it
        // and go on to look for an espeak-ng voice by script.
        return QString();
    }
}

// An espeak-ng voice's language tag's first part: "gmw/en-US" and "en-us+f3" give "en".
QString EspeakLanguage(const TVoiceToken &voice)
{
    // The path goes first, then the variant after the plus sign: "gmw/en-US+f3" becomes
    // "en-US+f3", then "en-US", and the next line leaves "en".
    QString id = voice.Id.section(u'/', -1).section(u'+', 0, 0);
    return id.section(u'-', 0, 0).toLower();
}

TScript ScriptOfChar(char32_t c)
{
    const QChar::Script script = QChar::script(c);
    // Both kana scripts fold into one value so that they can be compared and counted together. Han
    // stays apart, because kanji alone may equally be Chinese.
    switch (script) {
    case QChar::Script_Hiragana:
    case QChar::Script_Katakana:
        return TScriptVoices::Japanese;
    default:
        return script;
    }
}

// Runs of one script: every letter belongs to its script's run; what is not a letter
// (digits, blanks, punctuation) stays in the run it follows.
struct TRun
{
    // UTF-16 positions in the text, From included and To excluded, so a character outside the BMP
    // takes two.
    qsizetype From = 0;
    qsizetype To = 0;
    TScript Script = TScriptVoices::None;
};

// The runs cover the text without gaps, in order. Kana and kanji form separate runs even in one
// Japanese word; Pieces joins them again when one voice reads both.
QList<TRun> Runs(const QString &text)
{
    QList<TRun> runs;
    qsizetype i = 0;
    while (i < text.size()) {
        const qsizetype at = i;
        char32_t c = text[i].unicode();
        // A surrogate pair is read as one character, since neither half is a letter by itself. An
        // unpaired half is left as it is and joins the run before it.
        if (text[i].isHighSurrogate() && i + 1 < text.size() && text[i + 1].isLowSurrogate()) {
            c = QChar::surrogateToUcs4(text[i], text[i + 1]);
            ++i;
        }
        ++i;
        const TScript script = QChar::isLetter(c) ? ScriptOfChar(c) : TScriptVoices::None;
        const bool joins = script == TScriptVoices::None || (!runs.isEmpty() && runs.last().Script == script)
                           || (!runs.isEmpty() && runs.last().Script == TScriptVoices::None);
        if (runs.isEmpty() || !joins) {
            runs.append({at, i, script});
            continue;
        }
        runs.last().To = i;
        // A run opened by digits or punctuation takes the script of the first letter after it: "10
        // cats" is a single Latin run, not a run without script followed by a Latin one.
        if (runs.last().Script == TScriptVoices::None)
            runs.last().Script = script;
    }
    return runs;
}

}  // namespace

TScriptVoices::TScriptVoices(QList<TVoiceToken> voices)
    : voices(std::move(voices))
{}

TScriptVoices::TScript TScriptVoices::ScriptOf(const QString &text)
{
    QHash<int, int> letters;
    int kana = 0;
    for (qsizetype i = 0; i < text.size(); ++i) {
        char32_t c = text[i].unicode();
        if (text[i].isHighSurrogate() && i + 1 < text.size() && text[i + 1].isLowSurrogate()) {
            c = QChar::surrogateToUcs4(text[i], text[i + 1]);
            ++i;
        }
        if (!QChar::isLetter(c))
            continue;
        const QChar::Script script = QChar::script(c);
        if (script == QChar::Script_Hiragana || script == QChar::Script_Katakana)
            ++kana;
        ++letters[ScriptOfChar(c)];
    }
    if (letters.isEmpty())
        return None;
    // "日本語のテスト" counts 3 Han and 4 kana, which become 7 Japanese. The right side is evaluated
    // first, so the removal from the hash is over before operator[] yields its reference; without
    // any Han, take gives 0.
    if (kana > 0) {
        // Kanji count as Japanese once kana show the text is Japanese.
        letters[Japanese] += letters.take(QChar::Script_Han);
    }
    // QHash has no fixed iteration order, so a tie goes to the lower enum value to keep the answer
    // the same on every run: three Latin and three Cyrillic letters give Latin.
    auto most = letters.constBegin();
    for (auto it = letters.constBegin(); it != letters.constEnd(); ++it)
        if (it.value() > most.value() || (it.value() == most.value() && it.key() < most.key()))
            most = it;
    return TScript(most.key());
}

bool TScriptVoices::Reads(const TVoiceToken &voice, TScript script, bool insideJapanese)
{
    // The empty token reads nothing, not even text without letters, so this test has to come
    // before the one for None.
    if (voice.Id.isEmpty() && voice.Family.isEmpty())
        return false;
    if (script == None)
        return true;
    // Han counts as readable for Japanese voices even without kana. The reverse does not hold: an
    // espeak-ng Chinese voice reads Han below but is refused for Japanese.
    const bool japaneseOrLatin =
        script == Japanese || script == QChar::Script_Han || (insideJapanese && script == QChar::Script_Latin);
    if (voice.Family == TVoiceToken::OpenJTalkFamily)
        return japaneseOrLatin;
    if (voice.Family == TVoiceToken::FliteFamily)
        return script == QChar::Script_Latin;
    // espeak-ng: the script of its language; its Japanese voice reads Latin words too.
    const TScript own = ScriptOfLanguage(EspeakLanguage(voice));
    if (own == Japanese)
        return japaneseOrLatin;
    return script == own;
}

TVoiceToken TScriptVoices::VoiceFor(TScript script, const TVoiceToken &chosen) const
{
    // Reads is asked without insideJapanese here, so a chosen Japanese voice does not keep a Latin
    // text; that text goes on to the search below.
    if (Reads(chosen, script) || voices.isEmpty())
        return chosen;  // without a list of voices, there is no other to ask
    const auto first = [this](auto &&wanted) -> TVoiceToken {
        const auto found = std::find_if(voices.cbegin(), voices.cend(), wanted);
        return found == voices.cend() ? TVoiceToken{{}, {}, {}, {}} : *found;
    };
    const auto espeakOf = [&](const QString &language) {
        return first([&](const TVoiceToken &v) {
            return v.Family == TVoiceToken::EspeakFamily && EspeakLanguage(v) == language;
        });
    };
    TVoiceToken found{{}, {}, {}, {}};
    if (script == Japanese || script == QChar::Script_Han) {
        found = first([](const TVoiceToken &v) { return v.Family == TVoiceToken::OpenJTalkFamily; });
        if (found.Id.isEmpty())
            found = espeakOf(QStringLiteral("ja"));
    } else if (script == QChar::Script_Latin) {
        found = first([](const TVoiceToken &v) { return v.Family == TVoiceToken::FliteFamily; });
        if (found.Id.isEmpty())
            found = espeakOf(QStringLiteral("en"));
    }
    // For Han this is reached only when no Japanese voice was found, and then tries Mandarin.
    if (found.Id.isEmpty() && !PreferredLanguage(script).isEmpty())
        found = espeakOf(PreferredLanguage(script));
    // The last resort is any espeak-ng voice of the script: Ukrainian for Cyrillic when Russian is
    // missing, or German for Latin when neither Flite nor English is there.
    if (found.Id.isEmpty()) {
        found = first([script](const TVoiceToken &v) {
            return v.Family == TVoiceToken::EspeakFamily && ScriptOfLanguage(EspeakLanguage(v)) == script;
        });
    }
    return found;
}

TVoiceToken TScriptVoices::FallbackFor(const QString &piece, const TVoiceToken &failed) const
{
    TScript script = ScriptOf(piece);
    // Digits that failed in Flite count as Latin, and in Open JTalk as Japanese. Japanese is asked
    // first; a failed voice that reads neither leaves None.
    if (script == None)
        script = Reads(failed, Japanese) ? Japanese : Reads(failed, QChar::Script_Latin) ? QChar::Script_Latin : None;
    const bool japanese = script == Japanese || script == QChar::Script_Han;
    // The default order for the script, of which the first voice of another family reads it.
    QList<TVoiceToken> order;
    // Each call appends its matches in list order, so the order of the calls is the priority. A
    // voice may be added twice, which does no harm because the first fit is returned.
    const auto add = [&](auto &&wanted) {
        for (const TVoiceToken &voice : voices)
            if (wanted(voice))
                order.append(voice);
    };
    if (japanese) {
        add([](const TVoiceToken &v) { return v.Family == TVoiceToken::OpenJTalkFamily; });
        add([](const TVoiceToken &v) { return v.Family == TVoiceToken::EspeakFamily && EspeakLanguage(v) == "ja"; });
    } else if (script == QChar::Script_Latin) {
        add([](const TVoiceToken &v) { return v.Family == TVoiceToken::FliteFamily; });
        add([](const TVoiceToken &v) { return v.Family == TVoiceToken::EspeakFamily && EspeakLanguage(v) == "en"; });
    }
    const QString preferred = PreferredLanguage(script);
    add([&](const TVoiceToken &v) {
        return v.Family == TVoiceToken::EspeakFamily && !preferred.isEmpty() && EspeakLanguage(v) == preferred;
    });
    add([](const TVoiceToken &v) { return v.Family == TVoiceToken::EspeakFamily; });
    for (const TVoiceToken &voice : std::as_const(order))
        if (voice.Family != failed.Family && Reads(voice, script, japanese))
            return voice;
    return TVoiceToken{{}, {}, {}, {}};
}

QList<TScriptVoices::TPiece> TScriptVoices::Pieces(const QString &text, const TVoiceToken &chosen, int maxLength) const
{
    QList<TPiece> pieces;
    // Taken from the whole text before it is cut, so that a part holding only "10:00" can follow
    // the language around it.
    const TScript main = ScriptOf(text);
    const QStringList parts = TTextSplitter::Split(text, maxLength > 0 ? maxLength : TTextSplitter::MaxPieceLength);
    for (const QString &part : parts) {
        TScript script = ScriptOf(part);
        if (script == None)
            script = main;
        const TVoiceToken voice = VoiceFor(script, chosen);
        // Runs of a script this voice cannot read go to a voice that can.
        QList<TPiece> own;
        for (const TRun &run : Runs(part)) {
            // Latin letters stay with a Japanese voice only if the part itself counts as Japanese:
            // "これはtestです" remains one Open JTalk piece, while Latin beside kanji without kana goes
            // to a Latin voice.
            const TVoiceToken runVoice =
                Reads(voice, run.Script, script == Japanese) ? voice : VoiceFor(run.Script, chosen);
            const QString runText = part.mid(run.From, run.To - run.From);
            // Id and Family are both compared, as two families may use the same id. Joining comes
            // before trimming, so blanks between joined runs survive.
            if (!own.isEmpty() && own.last().Voice.Id == runVoice.Id && own.last().Voice.Family == runVoice.Family)
                own.last().Text += runText;
            else
                own.append({runText, runVoice});
        }
        for (TPiece &piece : own) {
            piece.Text = piece.Text.trimmed();
            if (TTextSplitter::HasSomethingToSay(piece.Text))
                pieces.append(piece);
        }
    }
    return pieces;
}

bool TScriptVoices::CanRead(const QString &text, const TVoiceToken &chosen) const
{
    const QList<TPiece> pieces = Pieces(text, chosen);
    // An empty Id marks a piece without a voice. With no pieces at all, all_of gives true.
    return std::all_of(pieces.cbegin(), pieces.cend(), [](const TPiece &piece) { return !piece.Voice.Id.isEmpty(); });
}

TVoiceToken TScriptVoices::Find(const QString &family, const QString &id) const
{
    for (const TVoiceToken &voice : voices)
        if (voice.Family == family && voice.Id == id)
            return voice;
    // Lets a caller keep using a stored choice that is not in the list; only the family and id are
    // filled in.
    TVoiceToken bare;
    bare.Family = family;
    bare.Id = id;
    return bare;
}
