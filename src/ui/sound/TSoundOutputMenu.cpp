#include "TSoundOutputMenu.h"

#include <QAction>
#include <QActionGroup>
#include <QCoreApplication>
#include <QEvent>
#include <QLabel>
#include <QMenu>
#include <QSettings>
#include <QTimer>

#include "files/TSettingsFile.h"
#include "ui/TUiTexts.h"

namespace {

const QEvent::Type OutputsChanged = QEvent::Type(QEvent::registerEventType());
const char SettingsGroup[] = "SoundOutput";

QString MenuText(QString text)
{
    return text.replace(u'&', QStringLiteral("&&"));
}

}  // namespace

TSoundOutputMenu::TSoundOutputMenu(QMenu *menu, QLabel *status, std::shared_ptr<ISoundOutputs> outputs,
                                   const QString &langCode, QObject *parent)
    : QObject(parent)
    , menu(menu)
    , status(status)
    , outputs(std::move(outputs))
    , langCode(langCode)
    , group(new QActionGroup(this))
    , backTimer(new QTimer(this))
{
    backTimer->setSingleShot(true);
    backTimer->setInterval(BackNoticeMs);
    connect(backTimer, &QTimer::timeout, this, [this] {
        backNotice = false;
        ShowStatus();
    });
    connect(menu, &QMenu::triggered, this, &TSoundOutputMenu::Picked);
    connect(menu, &QMenu::aboutToShow, this, &TSoundOutputMenu::FillMenu);
    if (this->outputs) {
        if (TSettingsFile::ProgramSettingsUsable()) {
            QSettings settings(TSettingsFile::ProgramOrganization, TSettingsFile::ProgramApplication);
            settings.beginGroup(QString::fromLatin1(SettingsGroup));
            chosenDescription = settings.value(QStringLiteral("Description")).toString();
            this->outputs->Choose(settings.value(QStringLiteral("Output")).toString());
        }
        // Called on the outputs' own thread: only the news is posted, the window reads the rest.
        this->outputs->SetChangeHandler([this] { QCoreApplication::postEvent(this, new QEvent(OutputsChanged)); });
    }
    Refresh();
}

TSoundOutputMenu::~TSoundOutputMenu()
{
    if (outputs)
        outputs->SetChangeHandler(nullptr);
}

bool TSoundOutputMenu::event(QEvent *event)
{
    if (event->type() == OutputsChanged) {
        Refresh();
        return true;
    }
    return QObject::event(event);
}

void TSoundOutputMenu::SetLangCode(const QString &code)
{
    langCode = code;
    Refresh();
}

void TSoundOutputMenu::Refresh()
{
    FillMenu();
    ShowStatus();
}

void TSoundOutputMenu::FillMenu()
{
    const QString chosen = outputs ? outputs->Chosen() : QString();
    const QList<ISoundOutputs::TOutput> listed = outputs ? outputs->Outputs() : QList<ISoundOutputs::TOutput>();
    struct TItem
    {
        QString Text, Name, ObjectName;
        bool Checked;
        bool operator==(const TItem &) const = default;
    };
    QList<TItem> items{{TUiTexts::Text("Sound.Default", langCode), QString(),
                        QStringLiteral("MainMenuPlaybackSoundOutputDefault"), chosen.isEmpty()}};
    bool chosenListed = false;
    for (qsizetype i = 0; i < listed.size(); ++i) {
        items.append({MenuText(listed[i].Description), listed[i].Name,
                      QStringLiteral("MainMenuPlaybackSoundOutput%1").arg(i + 1), listed[i].Name == chosen});
        chosenListed = chosenListed || listed[i].Name == chosen;
    }
    // The choice stays while its output is unplugged, shown as such.
    if (!chosen.isEmpty() && !chosenListed)
        items.append({TUiTexts::Text("Sound.NotConnected", langCode).arg(MenuText(ChosenDescription())), chosen,
                      QStringLiteral("MainMenuPlaybackSoundOutputMissing"), true});

    // News that leaves the items as they are (a description changed elsewhere, the
    // status) leaves an open menu alone, with its highlighted item.
    QList<TItem> shown;
    for (const QAction *action : menu->actions()) {
        if (!action->isSeparator())
            shown.append({action->text(), action->data().toString(), action->objectName(), action->isChecked()});
    }
    if (shown == items)
        return;

    menu->clear();  // the group lets go of the items as they are deleted
    for (qsizetype i = 0; i < items.size(); ++i) {
        if (i == 1)
            menu->addSeparator();
        QAction *item = menu->addAction(items[i].Text);
        item->setObjectName(items[i].ObjectName);
        item->setData(items[i].Name);
        item->setToolTip(items[i].Name);
        item->setCheckable(true);
        item->setChecked(items[i].Checked);
        group->addAction(item);
    }
}

void TSoundOutputMenu::Picked(QAction *item)
{
    if (!outputs)
        return;
    const QString name = item->data().toString();
    TSoundOutputChoice picked;
    picked.SetChosen(name);
    picked.SetOutputs(outputs->Outputs());
    const ISoundOutputs::TOutput *output = picked.ChosenOutput();
    chosenDescription = output ? output->Description : QString();
    if (name == outputs->Chosen() && !output)
        return;  // the output not connected, picked again
    outputs->Choose(name);
    if (TSettingsFile::ProgramSettingsUsable()) {
        QSettings settings(TSettingsFile::ProgramOrganization, TSettingsFile::ProgramApplication);
        settings.beginGroup(QString::fromLatin1(SettingsGroup));
        settings.setValue(QStringLiteral("Output"), name);
        settings.setValue(QStringLiteral("Description"), chosenDescription);
    }
    // A choice made by the user is not news to report.
    backNotice = false;
    backTimer->stop();
    shownWhere = name.isEmpty() ? TSoundOutputChoice::TWhere::Default : TSoundOutputChoice::TWhere::Chosen;
    Refresh();
}

QString TSoundOutputMenu::ChosenDescription() const
{
    return chosenDescription.isEmpty() && outputs ? outputs->Chosen() : chosenDescription;
}

void TSoundOutputMenu::ShowStatus()
{
    TSoundOutputChoice choice;
    if (outputs) {
        choice.SetChosen(outputs->Chosen());
        choice.SetOutputs(outputs->Outputs());
        if (const ISoundOutputs::TOutput *output = choice.ChosenOutput())
            chosenDescription = output->Description;
    }
    // Before the server has been asked, nothing is known to be missing.
    const bool known = outputs && outputs->Listed();
    const bool silent = known && !outputs->Answering();
    const TSoundOutputChoice::TWhere where = known ? choice.Where() : shownWhere;
    if (where == TSoundOutputChoice::TWhere::Chosen && shownWhere == TSoundOutputChoice::TWhere::DefaultInstead) {
        backNotice = true;
        backTimer->start();
    } else if (where != TSoundOutputChoice::TWhere::Chosen) {
        backNotice = false;
        backTimer->stop();
    }
    shownWhere = where;

    QString text;
    if (silent)
        text = TUiTexts::Text("Sound.NoServer", langCode);
    else if (where == TSoundOutputChoice::TWhere::DefaultInstead)
        text = TUiTexts::Text("Sound.Missing", langCode).arg(ChosenDescription());
    else if (backNotice)
        text = TUiTexts::Text("Sound.Back", langCode).arg(ChosenDescription());
    status->setToolTip(text);
    status->setAccessibleDescription(text);
    status->setText(status->fontMetrics().elidedText(text, Qt::ElideRight, status->width()));
    status->setVisible(!text.isEmpty());
}
