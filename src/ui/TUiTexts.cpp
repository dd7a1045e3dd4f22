#include "TUiTexts.h"

#include <cstring>
#include <iterator>

namespace {

struct TRow
{
    const char *Key;
    const char *English;
    const char *Japanese;  // UTF-8
};

// Keep each group's rows together; keys are "Group.Name".
const TRow Rows[] = {
    // Messages. %1, %2... are filled in by the caller.
    {"Message.NoVoiceReadsText", "No installed voice can read this text.",
     "この文を読める音声がインストールされていません。"},
    {"Message.ErrorCaption", "Error", "エラー"},
    {"Message.NotSaved", "The event list was not saved.\n\nFile: %1\n%2.\n\n%3",
     "イベントリストを保存できませんでした。\n\nファイル: %1\n%2。\n\n%3"},
    {"Message.PreviousUnchanged", "The previous file there is unchanged.",
     "そこにあった前のファイルは変わっていません。"},
    {"Message.NoFileWritten", "No file was written there.", "そこにはファイルを書きませんでした。"},
    {"Message.Undecodable", "\"%1\" is neither UTF-8 nor Shift_JIS text. The event list was not changed.",
     "「%1」は UTF-8 でも Shift_JIS でもないテキストです。イベントリストは変わっていません。"},
    {"Message.UnreadableKept",
     "The saved event list could not be read, so it was not loaded.\n\nIt has been kept as:\n%1",
     "保存されていたイベントリストを読めなかったため、読み込みませんでした。\n\n次の名前で残してあります:\n%1"},
    {"Message.UnreadableNotOverwritten",
     "The saved event list \"%1\" could not be read, so it was not loaded. It will not be overwritten when Voxtide "
     "closes.",
     "保存されていたイベントリスト「%1」を読めなかったため、読み込みませんでした。Voxtide "
     "を閉じるときも上書きしません。"},

    // Keyboard: menus, shortcuts and their descriptions.

    // Screen reader: accessible names and descriptions.
};

const TRow *Find(const char *key)
{
    for (const TRow &row : Rows) {
        if (std::strcmp(row.Key, key) == 0)
            return &row;
    }
    return nullptr;
}

}  // namespace

QString TUiTexts::Text(const char *key, const QString &code)
{
    const TRow *row = Find(key);
    if (!row)
        return QString::fromLatin1(key);
    return code == QLatin1String("ja") ? QString::fromUtf8(row->Japanese) : QString::fromUtf8(row->English);
}

bool TUiTexts::Has(const char *key)
{
    return Find(key) != nullptr;
}
