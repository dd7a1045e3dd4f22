#include "TForm1Texts.h"

#include <QAction>
#include <QCheckBox>
#include <QComboBox>
#include <QFrame>
#include <QGroupBox>
#include <QKeySequence>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPushButton>
#include <QShortcut>

#include "core/TEventTableModel.h"
#include "ui/TUiTexts.h"
#include "ui/a11y/TStringGridAccessible.h"
#include "ui/banner/TBannerText.h"
#include "ui/list/TSpinEdit.h"
#include "ui/list/TStringGrid.h"
#include "ui/playback/TStatusLabel.h"
#include "ui/window/TForm1Layout.h"

namespace {
const char *const HeaderKeys[TEventTableModel::ColumnCount] = {"Enabled", "Time", "Text", "Volume", "Rate"};

QString ShownKeys(const QKeySequence &keys)
{
    return keys.toString(QKeySequence::NativeText);
}
}  // namespace

void TForm1Texts::ApplyCaptions(TForm1Layout &form, const TLangText &text)
{
    form.MainMenuFile->setTitle(text("MainMenu", "File"));
    form.MainMenuCsvImport->setText(text("MainMenu", "ImportCSV"));
    form.MainMenuCsvExport->setText(text("MainMenu", "ExportCSV"));
    form.MainMenuLanguage->setTitle(text("MainMenu", "Language"));
    form.GroupBoxEventList->setTitle(text("EventList", "EventList"));
    form.MenuItemDeleteAll->setText(text("EventList", "DeleteAll"));
    form.GroupBoxEventEdit->setTitle(text("EventEdit", "EventEdit"));
    form.LabelEnabled->setText(text("EventList", "Enabled"));
    form.LabelEventTime->setText(text("EventList", "Time"));
    form.LabelText->setText(text("EventList", "Text"));
    form.LabelVolume->setText(text("EventList", "Volume"));
    form.LabelRate->setText(text("EventList", "Rate"));
    form.LabelTimeSec->setText(text("EventEdit", "Second"));
    form.ButtonSpeak->setText(text("EventEdit", "Preview"));
    form.ButtonAdd->setText(text("EventEdit", "Add"));
    form.ButtonApply->setText(text("EventEdit", "Apply"));
    form.ButtonDelete->setText(text("EventEdit", "Delete"));
    form.GroupBoxPlayback->setTitle(text("Playback", "Playback"));
    form.ButtonStart->setText(text("Playback", "Start"));
    form.ButtonStop->setText(text("Playback", "Stop"));
    form.GroupBoxVoice->setTitle(text("Voice", "Voice"));
    form.LabelNextRemain->Show({text("Time", "NextNone"), {}});
}

void TForm1Texts::ApplyAccessibleNames(TForm1Layout &form, const QString &langCode)
{
    const auto text = [&langCode](const char *key) { return TUiTexts::Text(key, langCode); };
    // Captions that end in a symbol, or are one, get a name of words; the group boxes'
    // and the field labels' captions already say what they are.
    form.StringGridEvents->setAccessibleName(text("Screen.EventGrid"));
    form.StringGridEvents->setProperty(TStringGridAccessible::LanguageProperty, langCode);
    form.ButtonUp->setAccessibleName(text("Screen.MoveUp"));
    form.ButtonDown->setAccessibleName(text("Screen.MoveDown"));
    form.CheckBoxEnabled->setAccessibleName(text("Screen.Enabled"));
    form.EditTime->setAccessibleName(text("Screen.Time"));
    form.LabelTimeSec->setAccessibleName(text("Screen.Seconds"));
    form.LabelTimeMinSec->setAccessibleDescription(text("Screen.TimeMinSec"));
    form.EditText->setAccessibleName(text("Screen.Text"));
    if (form.LabelEditMessage->text().isEmpty())
        form.LabelEditMessage->setAccessibleName(text("Screen.EditMessage"));
    form.ButtonSpeak->setAccessibleName(text("Screen.Preview"));
    form.SpinEditVolume->setAccessibleName(text("Screen.Volume"));
    form.SpinEditRate->setAccessibleName(text("Screen.Rate"));
    form.ButtonAdd->setAccessibleName(text("Screen.Add"));
    form.ButtonApply->setAccessibleName(text("Screen.Apply"));
    form.ButtonDelete->setAccessibleName(text("Screen.Delete"));
    form.ButtonStart->setAccessibleName(text("Screen.Start"));
    form.ButtonStop->setAccessibleName(text("Screen.Stop"));
    form.ComboBoxVoice->setAccessibleName(text("Screen.Voice"));
    form.ComboBoxVoice->lineEdit()->setAccessibleName(text("Screen.Voice"));
    form.RichEditAdsText->setAccessibleName(text("Screen.Banner"));
    form.PanelTime->setAccessibleName(text("Screen.Clock"));
    // The clock labels are read by their reading; their names say what the reading is.
    form.LabelTime->setAccessibleName(text("Screen.Elapsed"));
    form.LabelNextRemain->setAccessibleName(text("Screen.NextRemain"));
}

void TForm1Texts::ApplyKeyTexts(TForm1Layout &form, const QString &langCode)
{
    const auto text = [&langCode](const char *key) { return TUiTexts::Text(key, langCode); };
    form.MainMenuPlayback->setTitle(text("Keyboard.PlaybackMenu"));
    form.MainMenuPlaybackStart->setText(text("Keyboard.StartPause"));
    form.MainMenuPlaybackStartFrom->setText(text("Keyboard.StartFrom"));
    form.MainMenuPlaybackStop->setText(text("Keyboard.Stop"));
    form.MainMenuPlaybackContinueStopped->setText(text("Keyboard.ContinueStopped"));
    form.MainMenuPlaybackAddTime->setText(text("Keyboard.AddTime"));
    form.MainMenuPlaybackPreview->setText(text("Keyboard.Preview"));
    form.MainMenuPlaybackSoundOutput->setTitle(text("Sound.Menu"));
    form.MainMenuEdit->setTitle(text("Edit.Menu"));
    form.MainMenuView->setTitle(text("View.Menu"));
    // The event list's caption takes its access key, Alt+E, which moves the focus to the
    // grid (the group box's first control).
    // Called after ApplyCaptions, which sets the caption as the language file has it.
    const QString listTitle = form.GroupBoxEventList->title();
    if (!listTitle.contains(u'&'))
        form.GroupBoxEventList->setTitle(text("Keyboard.EventListKey").arg(listTitle));
    form.MainMenuViewRoomDisplay->setText(text("View.RoomDisplay"));
    form.MainMenuViewRoomScreen->setTitle(text("View.RoomScreen"));
    form.MainMenuViewWebDisplay->setText(text("View.WebDisplay"));
    // The hints name the keys beside the captions, which stay as the language file has them.
    form.ButtonStart->setToolTip(text("Keyboard.StartTip").arg(ShownKeys(form.MainMenuPlaybackStart->shortcut())));
    form.ButtonStop->setToolTip(text("Keyboard.StopTip").arg(ShownKeys(form.MainMenuPlaybackStop->shortcut())));
    form.ButtonSpeak->setToolTip(
        text("Keyboard.PreviewTip")
            .arg(ShownKeys(form.KeySpeak->key()), ShownKeys(form.MainMenuPlaybackPreview->shortcut())));
    form.ButtonAdd->setToolTip(text("Keyboard.AddTip").arg(ShownKeys(form.KeyAdd->key())));
    form.ButtonApply->setToolTip(text("Keyboard.ApplyTip").arg(ShownKeys(form.KeyApply->key())));
    form.ButtonDelete->setToolTip(text("Keyboard.DeleteTip").arg(ShownKeys(form.KeyDelete->key())));
    form.EditTime->setToolTip(text("Keyboard.TimeTip").arg(ShownKeys(form.KeyTime->key())));
    form.EditText->setToolTip(text("Keyboard.TextTip").arg(ShownKeys(form.KeyText->key())));
    form.SpinEditVolume->setToolTip(text("Keyboard.VolumeTip").arg(ShownKeys(form.KeyVolume->key())));
    form.SpinEditRate->setToolTip(text("Keyboard.RateTip").arg(ShownKeys(form.KeyRate->key())));
    form.ButtonUp->setToolTip(text("Keyboard.MoveUpTip").arg(ShownKeys(form.KeyMoveUp->key())));
    form.ButtonDown->setToolTip(text("Keyboard.MoveDownTip").arg(ShownKeys(form.KeyMoveDown->key())));
    // The voice box's own hint names the chosen voice; its frame names the key.
    form.GroupBoxVoice->setToolTip(text("Keyboard.VoiceTip").arg(ShownKeys(form.KeyVoice->key())));
}

const char *TForm1Texts::HeaderKey(int column)
{
    return column >= 0 && column < TEventTableModel::ColumnCount ? HeaderKeys[column] : "";
}
