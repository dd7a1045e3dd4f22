#include "TUiTexts.h"

#include <cstring>
#include <iterator>

namespace {

// One text in both languages. The rows are filled by position and the three fields have the same
// type, so swapping two fields here, or two strings in a row, still compiles and shows the wrong
// text. Adjacent string literals join into one: a comma forgotten between the English and the
// Japanese text merges them and leaves Japanese null. The pointers refer to literals, which live
// as long as the program, so a row owns nothing.
struct TRow
{
    // Must be unique, because the search stops at the first match and a second row with the same
    // key would never be reached. Callers name keys as plain strings, so the compiler does not
    // notice a key renamed here but not there.
    const char *Key;
    // Must not be null: it is the text for every code but "ja", and the fallback where Japanese is
    // null. Some texts hold characters beyond ASCII, such as "…" and "×", so this column is read
    // as UTF-8 too. In menu and label texts "&" marks the access key.
    const char *English;
    // An empty string is not the same as null: it would be shown as an empty text, with no
    // fallback to English. Use the same placeholder numbers as the English text. QString::arg
    // fills the lowest number still present, so a %1 left out here would make the first value land
    // in %2 and shift the rest.
    const char *Japanese;  // UTF-8; null: the English text in every language
};

// Keep each group's rows together; keys are "Group.Name".
const TRow Rows[] = {
    // Fatal ends and the second copy's warning: shown before a language file is read, or
    // because none can be, so in English whatever the language.
    {"Fatal.Caption", "Fatal Error", nullptr},
    {"Fatal.Unsupported", "This software requires Qt %1 or later.\n\nThe application will now close.", nullptr},
    {"Fatal.NoLanguageFile", "The language file could not be found.\n\nThe application will now close.", nullptr},
    {"Fatal.NoJapaneseFile", "The Japanese language file could not be found.\n\nThe application will now close.",
     nullptr},
    {"Fatal.NoEnglishFile", "The English language file could not be found.\n\nThe application will now close.",
     nullptr},
    {"Instance.Caption", "Single Instance Warning", nullptr},
    {"Instance.Running", "The application is already running.", nullptr},
    {"Message.Caption", "Voxtide", nullptr},
    // A run started from a time, and a cut-off run offered again. %1, %2: as the caller says.
    {"Run.StartFromTitle", "Start from a time", "時間を指定して再生"},
    {"Run.StartFromLabel",
     "Start the run with its clock at (seconds, or minutes:seconds).\nAnnouncements up to that time are not read.",
     "時計をこの時間にして再生を始めます(秒、または 分:秒)。\nそれまでの読み上げは行いません。"},
    {"Run.OfferText", "A run of this list did not end: its clock had reached %1 (it started at %2).",
     "このリストの再生が終わっていません。時計は %1 まで進んでいました(開始 %2)。"},
    {"Run.OfferPassed", "Had it gone on, its clock would now read %1.", "続いていれば、時計は今 %1 です。"},
    {"Run.ContinueReached", "Continue at %1", "%1 から続ける"},
    {"Run.ContinuePassed", "Continue at %1 (time passed)", "%1 から続ける(経過時間)"},
    {"Run.OfferEnded", "Had it gone on, the run would have ended: its last announcement is at %1.",
     "続いていれば、再生は終わっていました(最後の読み上げは %1)。"},
    {"Run.OfferListChanged", "The list has changed since the run was cut off: the run can no longer be continued.",
     "再生が途切れた後にリストが変更されたため、この再生は続けられません。"},
    {"Run.OfferClose", "Close", "閉じる"},
    {"Run.OfferName", "Continue a run that did not end", "終わっていない再生を続ける"},
    {"Run.AskOnStart", "A run of this list was cut off and can be continued. Continue it, or start again from 0:00?",
     "このリストの再生が途中で途切れています。続けますか、それとも 0:00 から始めますか?"},
    {"Run.StartOver", "Start from 0:00", "0:00 から始める"},
    {"Run.Discard", "Discard", "破棄"},
    {"Run.StartFromStopped",
     "Continue the stopped run at (the time passed since it began):", "停止した再生を続ける時刻(開始からの経過時間):"},
    {"Run.StartFromTooLate", "A run can be at most 99:59:59.", "再生の時刻は 99:59:59 までです。"},
    {"Run.StartFromAfterEnd", "That is after the last announcement (%1): nothing would be said.",
     "最後の読み上げ(%1)より後のため、何も読み上げられません。"},
    {"AddTime.Title", "Add time to the run", "再生に時間を追加"},
    {"AddTime.DirectionLabel", "&Change:", "変更(&C):"},
    {"AddTime.Add", "Add time (later)", "時間を追加(遅らせる)"},
    {"AddTime.TakeAway", "Take time away (sooner)", "時間を減らす(早める)"},
    {"AddTime.MinutesLabel", "&Minutes:", "分(&M):"},
    {"AddTime.SecondsLabel", "&Seconds:", "秒(&S):"},
    {"AddTime.Preview",
     "%1 announcement(s) still to come move by %2: the next, \"%3\", from %4 to %5; the last from %6 to %7.",
     "まだ読み上げていない %1 件を %2 動かします。次の「%3」は %4 から %5 に、最後は %6 から %7 になります。"},
    {"AddTime.NothingLeft", "No announcement is still to come: nothing would move.",
     "これから読み上げる項目はありません。何も変わりません。"},
    {"Run.PausedLead", "Paused · %1", "一時停止中 · %1"},
    {"Run.Later", "Not now", "後で"},
    // Messages. %1, %2... are filled in by the caller.
    {"Message.NoVoiceReadsText", "No installed voice can read this text.",
     "この文を読める音声がインストールされていません。"},
    {"Message.NothingToSay", "Nothing in this text can be spoken: it passes in silence.",
     "この文には読み上げられる文字がありません。無音で過ぎます。"},
    {"Message.ErrorCaption", "Error", "エラー"},
    {"Message.NotSaved", "The event list was not saved.\n\nFile: %1\n%2.\n\n%3",
     "イベントリストを保存できませんでした。\n\nファイル: %1\n%2。\n\n%3"},
    {"Message.PreviousUnchanged", "The previous file there is unchanged.",
     "そこにあった前のファイルは変わっていません。"},
    {"Message.NoFileWritten", "No file was written there.", "そこにはファイルを書きませんでした。"},
    {"Message.Undecodable", "\"%1\" is neither UTF-8 nor Shift_JIS text. The event list was not changed.",
     "「%1」は UTF-8 でも Shift_JIS でもないテキストです。イベントリストは変わっていません。"},
    {"Message.ReadError", "\"%1\" could not be read: %2. The event list was not changed.",
     "「%1」を読めませんでした: %2。イベントリストは変わっていません。"},
    {"Message.NotAFile", "\"%1\" is not a file but a folder, a device or a pipe. The event list was not changed.",
     "「%1」はファイルではなく、フォルダー、デバイスまたはパイプです。イベントリストは変わっていません。"},
    {"Message.TooLarge", "\"%1\" is larger than %2 MB, too large for an event list. The event list was not changed.",
     "「%1」は %2 MB より大きく、イベントリストとしては大きすぎます。イベントリストは変わっていません。"},
    {"Message.UnreadableKept",
     "The saved event list could not be read, so it was not loaded.\n\nIt has been kept as:\n%1",
     "保存されていたイベントリストを読めなかったため、読み込みませんでした。\n\n次の名前で残してあります:\n%1"},
    {"Message.UnreadableNotOverwritten",
     "The saved event list \"%1\" could not be read, so it was not loaded. It will not be overwritten when Voxtide "
     "closes.",
     "保存されていたイベントリスト「%1」を読めなかったため、読み込みませんでした。Voxtide "
     "を閉じるときも上書きしません。"},
    {"Message.DeleteAllDuringRun", "A run is going. Delete every event and end the run?",
     "再生中です。すべてのイベントを削除して再生を終了しますか?"},

    // The editor's checks. %1 is the time as typed.
    {"Edit.TimeRefused", "\"%1\" is not a time: type 90, 1:30 or 1:02:03 (up to 99:59:59).",
     "「%1」は時間として読めません。90、1:30、1:02:03 の形で入力してください (99:59:59 まで)。"},
    {"Edit.TextRefused", "Type the text to read aloud.", "読み上げ文を入力してください。"},

    // The Edit menu and the names of the list's edits in it. %1 is a step's name. Alt+E
    // is the event list's key, so the menu takes Z, the letter of undo.
    {"Edit.Menu", "Edit (&Z)", "編集(&Z)"},
    {"Edit.Undo", "&Undo", "元に戻す(&U)"},
    {"Edit.Redo", "&Redo", "やり直し(&R)"},
    {"Edit.UndoStep", "&Undo %1", "元に戻す: %1(&U)"},
    {"Edit.RedoStep", "&Redo %1", "やり直し: %1(&R)"},
    {"Undo.Add", "Add", "追加"},
    {"Undo.Apply", "Apply", "適用"},
    {"Undo.Delete", "Delete", "削除"},
    {"Undo.DeleteAll", "Delete All", "全て削除"},
    {"Undo.MoveUp", "Move Up", "上へ移動"},
    {"Undo.MoveDown", "Move Down", "下へ移動"},
    {"Undo.Switch", "Switch On/Off", "有効の切り替え"},
    {"Undo.Import", "Import", "インポート"},
    {"Undo.AddTime", "Add Time", "時間の追加"},

    // Keyboard: menus, shortcuts and their descriptions.
    // %1, %2 are the keys as Qt names them ("F5", "Alt+A").
    {"Keyboard.PlaybackMenu", "&Playback", "再生(&P)"},
    {"Keyboard.StartPause", "&Start / Pause", "再生・一時停止(&S)"},
    {"Keyboard.Stop", "S&top", "停止(&T)"},
    {"Keyboard.Preview", "Pre&view", "試聴(&V)"},
    {"Keyboard.StartTip", "Start or pause (%1)", "再生・一時停止 (%1)"},
    {"Keyboard.StopTip", "Stop (%1)", "停止 (%1)"},
    {"Keyboard.StartFrom", "Start &from…", "時間を指定して再生(&F)…"},
    {"Keyboard.ContinueStopped", "&Continue the stopped run", "停止した再生を続ける(&C)"},
    {"Keyboard.AddTime", "&Add time…", "時間を追加(&A)…"},
    {"Keyboard.PreviewTip", "Read the text aloud as a preview (%1, %2)", "読み上げ文を試聴 (%1, %2)"},
    {"Keyboard.AddTip", "Add the event (%1, Enter)", "イベントを追加 (%1, Enter)"},
    {"Keyboard.ApplyTip", "Apply to the selected event (%1)", "選択したイベントに適用 (%1)"},
    {"Keyboard.DeleteTip", "Delete the selected event (%1; Delete in the list)",
     "選択したイベントを削除 (%1、リストでは Delete)"},
    {"Keyboard.TimeTip", "Time in seconds (%1)", "時間 (秒) (%1)"},
    {"Keyboard.TextTip", "Text to read aloud (%1)", "読み上げ文 (%1)"},
    {"Keyboard.VolumeTip", "Volume, 0 to 100 (%1)", "音量 0〜100 (%1)"},
    {"Keyboard.RateTip", "Rate, -10 to 10 (%1)", "速度 -10〜10 (%1)"},
    {"Keyboard.VoiceTip", "Voice (%1)", "ボイス (%1)"},
    {"Keyboard.MoveUpTip", "Move the selected event up (%1)", "選択したイベントを上へ移動 (%1)"},
    {"Keyboard.MoveDownTip", "Move the selected event down (%1)", "選択したイベントを下へ移動 (%1)"},
    // Playback → Sound output. %1 is an output's description, as the sound server gives it.
    {"Sound.Menu", "Sound &output", "音声出力先(&O)"},
    {"Sound.Default", "System default", "システムの既定"},
    {"Sound.NotConnected", "%1 (not connected)", "%1(未接続)"},
    // The news comes first: a long description is cut off at the end of the status line.
    {"Sound.Missing", "On the default output: “%1” is not connected", "既定の出力で再生中:「%1」が未接続です"},
    {"Sound.Back", "Sound back on “%1”", "「%1」での再生に戻りました"},
    {"Sound.NoServer", "No sound server answers: nothing is heard", "サウンドサーバーが応答しません。音は出ません"},
    // %1 is the event list's caption from the language file; Alt+E reaches the list.
    {"Keyboard.EventListKey", "&%1", "%1(&E)"},

    // The View menu and the room display.
    // %1 is a screen's name, %2 and %3 its width and height in pixels.
    {"View.Menu", "V&iew", "表示(&I)"},
    {"View.RoomDisplay", "&Room display", "会場表示(&R)"},
    {"View.RoomScreen", "Room display &on", "表示する画面(&O)"},
    {"View.ScreenItem", "%1 (%2 × %3)", "%1 (%2×%3)"},
    {"View.UnnamedScreen", "Screen %1", "画面 %1"},
    {"Room.Title", "Voxtide – Room display", "Voxtide – 会場表示"},
    {"Room.Remaining", "Time remaining", "残り時間"},
    {"Room.State", "Run state", "進行状況"},
    {"Room.Paused", "Paused", "一時停止中"},
    {"Room.Stopped", "Stopped", "停止中"},
    {"Room.NextIn", "Next announcement in", "次の読み上げまで"},
    {"Room.NextText", "Next announcement", "次の読み上げ"},
    {"Room.Speaking", "Being spoken", "読み上げ中"},

    // The room display in browsers and through a broker (TWebDisplayMenu).
    // %1 is a number of browsers; %1 a port and %2 why it cannot be used.
    {"View.WebDisplay", "Room display in &browsers…", "ブラウザで会場表示(&B)…"},
    {"Web.Title", "Room display in browsers", "ブラウザで会場表示"},
    {"Web.ConnectionLost", "Connection lost", "接続が切れました"},
    {"Web.Serve", "&Show the room display to browsers on the local network",
     "ローカルネットワークのブラウザに会場表示を配信する(&S)"},
    {"Web.Explain",
     "Any browser that opens this address sees the run; without it nothing can be seen. Nothing can be changed from a "
     "browser.",
     "このアドレスを開いたブラウザに進行状況が表示されます。アドレスを知らなければ何も見えません。ブラウザから変更する"
     "ことはできません。"},
    {"Web.Room", "Room &name:", "部屋の名前(&N):"},
    {"Web.Port", "&Port:", "ポート(&P):"},
    {"Web.Host", "A&ddress:", "アドレス(&D):"},
    {"Web.Copy", "&Copy address", "アドレスをコピー(&C)"},
    {"Web.NewAddress", "New add&ress", "新しいアドレス(&R)"},
    {"Web.NewAddressAsk",
     "Make a new address? Every screen showing the current address stops showing the run until it opens the new one.",
     "新しいアドレスを作りますか？今のアドレスで表示している画面は、新しいアドレスを開くまで進行状況を表示しなくなりま"
     "す。"},
    {"Web.NewAddressTip", "Makes a new address: browsers with the old one see nothing more.",
     "新しいアドレスを作ります。古いアドレスのブラウザには何も表示されなくなります。"},
    {"Web.Viewers", "Browsers connected: %1", "接続中のブラウザ: %1"},
    {"Web.Off", "Off", "オフ"},
    {"Web.PortTaken", "Port %1 cannot be used: %2", "ポート %1 は使えません: %2"},
    {"Web.QrCode", "QR code of the address", "アドレスのQRコード"},
    {"Web.Close", "Close", "閉じる"},
    // %1 is the broker's address or why it cannot be reached, as the broker library says it.
    {"Broker.Group", "Campus broker (MQTT)", "ブローカー (MQTT)"},
    {"Broker.Publish", "Publish the run's state to the &broker", "進行状況をブローカーに配信する(&B)"},
    {"Broker.Host", "&Host:", "ホスト(&H):"},
    {"Broker.Port", "P&ort:", "ポート(&O):"},
    {"Broker.Tls", "Use &TLS (the broker's certificate is checked)", "TLS を使う(&T)（証明書を確認します）"},
    {"Broker.User", "&User:", "ユーザー(&U):"},
    {"Broker.Password", "Pass&word:", "パスワード(&W):"},
    {"Broker.PasswordKept", "kept in the keyring", "キーリングに保存済み"},
    {"Broker.PasswordInFile", "kept in a file only you can read", "自分だけが読めるファイルに保存済み"},
    {"Broker.Topic", "Topic:", "トピック:"},
    {"Broker.WebSocket", "WebSocket listener for pa&ges:", "ページ用の WebSocket(&G):"},
    {"Broker.WebSocketTip",
     "The broker's WebSocket listener as the screens' browsers reach it (ws:// or wss://). Pages read the room's topic "
     "without logging in: let anyone read voxtide/# there, and no more.",
     "画面のブラウザから届くブローカーの WebSocket のアドレス (ws:// または "
     "wss://)。ページはログインせずに部屋のトピックを"
     "読みます。そこでは voxtide/# の読み取りだけを誰にでも許可してください。"},
    {"Broker.Page", "Page through the broker:", "ブローカー経由のページ:"},
    {"Broker.Apply", "&Apply", "適用(&A)"},
    {"Broker.Off", "Not publishing.", "配信していません。"},
    {"Broker.Connecting", "Connecting to %1…", "%1 に接続しています…"},
    {"Broker.Connected", "Publishing to %1.", "%1 に配信しています。"},
    {"Broker.Unreachable", "Cannot reach the broker (%1); trying again.",
     "ブローカーに接続できません (%1)。再接続します。"},
    {"Broker.Refused", "The broker refused the connection (%1); trying again.",
     "ブローカーが接続を拒否しました (%1)。再接続します。"},
    {"Broker.NoPassword", "The broker's password could not be kept (%1).",
     "ブローカーのパスワードを保存できませんでした (%1)。"},

    // Screen reader: accessible names and descriptions.
    {"Screen.EventGrid", "Event list", "イベントリスト"},
    {"Screen.MoveUp", "Move up", "上へ移動"},
    {"Screen.MoveDown", "Move down", "下へ移動"},
    {"Screen.Enabled", "Enabled", "有効"},
    {"Screen.Time", "Time in seconds", "時間 (秒)"},
    {"Screen.Seconds", "Seconds", "秒"},
    {"Screen.TimeMinSec", "The time in minutes and seconds", "時間 (分:秒)"},
    {"Screen.Text", "Text to read aloud", "読み上げ文"},
    {"Screen.EditMessage", "Message about the event typed", "入力したイベントについてのメッセージ"},
    {"Screen.Preview", "Preview", "試聴"},
    {"Screen.Volume", "Volume", "音量"},
    {"Screen.Rate", "Rate", "速度"},
    {"Screen.Add", "Add", "追加"},
    {"Screen.Apply", "Apply", "適用"},
    {"Screen.Delete", "Delete", "削除"},
    {"Screen.Start", "Start", "再生開始"},
    {"Screen.Pause", "Pause", "一時停止"},
    {"Screen.Resume", "Resume", "再開"},
    {"Screen.Stop", "Stop", "停止"},
    {"Screen.Voice", "Voice", "ボイス"},
    {"Screen.Banner", "Banner", "バナー"},
    {"Screen.Clock", "Clock", "時計"},
    {"Screen.Elapsed", "Elapsed time", "経過時間"},
    {"Screen.NextRemain", "Time to the next announcement", "次の読み上げまでの時間"},
    // The states of an event's row during a run, joined by the separator.
    {"Screen.RowFiring", "being spoken", "読み上げ中"},
    {"Screen.RowFired", "spoken", "読み上げ済み"},
    {"Screen.RowMissed", "missed (due while the clock stood still)", "読み上げ漏れ(時計が止まっていた間)"},
    {"Screen.RowOff", "off", "無効"},
    {"Screen.ListSeparator", ", ", "、"},
};

// Returns the row for a key, or null when there is none. The pointer leads into the constant
// table, so it stays valid and the caller must not free it. The search is linear, which leaves the
// rows free to be grouped by subject instead of sorted by key.
const TRow *Find(const char *key)
{
    // The reference matters: the address of this row is returned, and with a copy it would point
    // to a loop variable that is gone once the function returns.
    for (const TRow &row : Rows) {
        // Compares the characters, since equal literals in two source files may have different
        // addresses and == would compare only those. The match is exact, including case:
        // "run.later" does not find "Run.Later". The key must not be null, because strcmp reads
        // through it.
        if (std::strcmp(row.Key, key) == 0)
            return &row;
    }
    // Null is the one sign of an unknown key: Text answers it with the key itself, Has with false.
    return nullptr;
}

}  // namespace

// For example, "Run.Later" gives "後で" for the code "ja" and "Not now" for "en", while
// "Fatal.Caption" gives "Fatal Error" for both, since its Japanese is null. Each call builds a new
// QString, so the caller can fill in or change the result without touching the table.
QString TUiTexts::Text(const char *key, const QString &code)
{
    const TRow *row = Find(key);
    // This has to come before the row is used below. A mistyped key such as "Run.Latter" appears
    // on the screen as typed instead of crashing or leaving a blank. Latin-1 is enough for the
    // conversion as long as keys are plain ASCII.
    if (!row)
        return QString::fromLatin1(key);
    // The && binds tighter than the ?:, so Japanese is taken only when the code is "ja" and the
    // row has a Japanese text; either one failing leads to English. The code is compared exactly,
    // so "JA" or "ja_JP" gives English as well.
    return code == QLatin1String("ja") && row->Japanese ? QString::fromUtf8(row->Japanese)
                                                        : QString::fromUtf8(row->English);
}

// Tells a missing row from a present one, which the result of Text does not show directly, as it
// returns a string either way. The language plays no part: a row whose Japanese is null counts as
// present.
bool TUiTexts::Has(const char *key)
{
    return Find(key) != nullptr;
}
