#include "TVoiceBox.h"

#include <QAbstractItemView>
#include <QComboBox>
#include <QLineEdit>
#include <QSignalBlocker>
#include <QStyle>

#include "speech/TScriptVoices.h"
#include "speech/TSpeechEngine.h"
#include "speech/TTextSplitter.h"

TVoiceBox::TVoiceBox(QComboBox *box, QObject *parent)
    : QObject(parent)
    , box(box)
{
    connect(box, &QComboBox::currentIndexChanged, this, &TVoiceBox::Picked);
}

void TVoiceBox::Load(const QList<TVoiceToken> &installed, const QString &langCode, bool japaneseDesktop,
                     TSpeechEngine *speechEngine)
{
    engine = speechEngine;
    loaded = true;
    catalog.Clear();
    catalog.Load(installed);
    catalog.Arrange(langCode);
    // Texts in a script the chosen voice cannot read are read by one of these.
    if (engine)
        engine->SetCatalog(catalog.Voices());
    const int index = catalog.ChooseDefaultVoice(japaneseDesktop);
    Fill(index);
    if (index >= 0 && engine)
        engine->SetVoice(&catalog.At(index));
    box->setToolTip(box->currentText());
}

void TVoiceBox::Arrange(const QString &langCode)
{
    if (catalog.Count() == 0)
        return;
    const TVoiceToken chosen = catalog.At(box->currentIndex());
    catalog.Arrange(langCode);
    Fill(catalog.IndexOf(chosen));
    box->setToolTip(box->currentText());
}

bool TVoiceBox::CanRead(const QString &text) const
{
    return TScriptVoices(catalog.Voices()).CanRead(text, catalog.At(box->currentIndex()));
}

bool TVoiceBox::SaysNothing(const QString &text) const
{
    if (text.trimmed().isEmpty() || TTextSplitter::HasLettersOrDigits(text))
        return false;
    return catalog.At(box->currentIndex()).Family != TVoiceToken::EspeakFamily;
}

const char *TVoiceBox::SilenceKey(const QString &text) const
{
    if (!loaded)
        return nullptr;
    if (SaysNothing(text))
        return "Message.NothingToSay";
    return CanRead(text) ? nullptr : "Message.NoVoiceReadsText";
}

void TVoiceBox::Clear()
{
    catalog.Clear();
}

void TVoiceBox::Fill(int index)
{
    {
        // Selecting in code raises no change event.
        const QSignalBlocker blocker(box);
        box->clear();
        box->addItems(catalog.Descriptions());
        box->setCurrentIndex(index);
    }
    // The field shows the start of the name, where the synthesiser is named, and the
    // list opens wide enough for the longest name.
    box->lineEdit()->setCursorPosition(0);
    QAbstractItemView *list = box->view();
    list->setMinimumWidth(list->sizeHintForColumn(0) + list->style()->pixelMetric(QStyle::PM_ScrollBarExtent)
                          + 2 * list->frameWidth());
}

void TVoiceBox::Picked()
{
    int index = box->currentIndex();
    // Text typed into the box's field selects no voice.
    if (index >= 0 && box->currentText() != box->itemText(index))
        index = -1;
    if (index < 0 || index >= catalog.Count())
        return;
    if (engine)
        engine->SetVoice(&catalog.At(index));
    box->lineEdit()->setCursorPosition(0);
    box->setToolTip(box->currentText());
}
