#include "Unit1.h"

#include <QApplication>
#include <QCloseEvent>
#include <QFontDatabase>
#include <QFrame>
#include <QGroupBox>
#include <QHeaderView>
#include <QLabel>
#include <QMessageBox>
#include <QPushButton>
#include <QTableView>
#include <QTimer>

#include "ICuePlayer.h"
#include "TCueBank.h"
#include "TDriftFreeTimer.h"
#include "TEventGridDelegate.h"
#include "TEventList.h"
#include "TEventTableModel.h"
#include "TPlaybackEngine.h"

TForm1 *Form1 = nullptr;

namespace
{
QFont DesignFont(int designHeight, bool bold = false)
{
    static const QString family = QFontDatabase::families().contains(QStringLiteral("Segoe UI"))
                                      ? QStringLiteral("Segoe UI")
                                      : QFontDatabase::systemFont(QFontDatabase::GeneralFont).family();
    QFont font(family);
    font.setPixelSize(TForm1::Px(designHeight));
    font.setBold(bold);
    return font;
}

template <typename T>
T *Place(T *widget, const char *name, int x, int y, int w, int h)
{
    widget->setObjectName(QString::fromLatin1(name));
    widget->setGeometry(TForm1::Px(x), TForm1::Px(y), TForm1::Px(w), TForm1::Px(h));
    return widget;
}
}  // namespace

int TForm1::Px(int designPixels)
{
    return (designPixels * 96 + 60) / 120;
}

TForm1::TForm1(Services services, QWidget *parent)
    : QMainWindow(parent)
    , services(std::move(services))
{
    BuildControls();
    FormCreate();
}

TForm1::~TForm1()
{
    // The playback engine refers to the list, the speech engine and the cues.
    FPlayback.reset();
    FEvents.reset();
    if (FSpeechEngine) {
        FSpeechEngine->Shutdown();
        FSpeechEngine.reset();
    }
}

void TForm1::BuildControls()
{
    setObjectName(QStringLiteral("Form1"));
    setWindowTitle(QStringLiteral("Voxtide ver 1.1.0"));
    setWindowFlags(Qt::Window | Qt::WindowTitleHint | Qt::WindowSystemMenuHint | Qt::WindowMinimizeButtonHint
                   | Qt::WindowCloseButtonHint | Qt::MSWindowsFixedSizeDialogHint);
    setFont(DesignFont(15));

    Client = new QWidget(this);
    Client->setObjectName(QStringLiteral("Client"));
    Client->setFixedSize(Px(942), Px(728));
    setCentralWidget(Client);

    GroupBoxEventList = Place(new QGroupBox(QStringLiteral("イベントリスト"), Client), "GroupBoxEventList", 9, 9, 924, 392);
    StringGridEvents = Place(new QTableView(GroupBoxEventList), "StringGridEvents", 4, 22, 877, 359);

    GroupBoxPlayback = Place(new QGroupBox(QStringLiteral("再生コントロール"), Client), "GroupBoxPlayback", 9, 549, 392, 90);
    ButtonStart = Place(new QPushButton(QStringLiteral("再生開始 ▶"), GroupBoxPlayback), "ButtonStart", 9, 30, 176, 41);
    ButtonStop = Place(new QPushButton(QStringLiteral("停止 ⏹"), GroupBoxPlayback), "ButtonStop", 200, 30, 176, 41);

    PanelTime = Place(new QFrame(Client), "PanelTime", 736, 549, 197, 90);
    PanelTime->setAutoFillBackground(true);
    QPalette black = PanelTime->palette();
    black.setColor(QPalette::Window, Qt::black);
    PanelTime->setPalette(black);
    LabelTime = Place(new QLabel(QStringLiteral("00:00"), PanelTime), "LabelTime", 0, 0, 197, 52);
    LabelTime->setAlignment(Qt::AlignCenter);
    LabelTime->setFont(DesignFont(40, true));
    LabelTime->setStyleSheet(QStringLiteral("color: #00ff00; background: black;"));
    LabelNextRemain = Place(new QLabel(QStringLiteral("次まで --:--"), PanelTime), "LabelNextRemain", 0, 52, 197, 38);
    LabelNextRemain->setAlignment(Qt::AlignCenter);
    LabelNextRemain->setFont(DesignFont(18));
    LabelNextRemain->setStyleSheet(QStringLiteral("color: white; background: black;"));

    TimerMain = std::make_unique<TDriftFreeTimer>(1000);
    TimerMain->setObjectName(QStringLiteral("TimerMain"));
    TimerMain->SetTickHandler([this] { TimerMainTimer(); });

    connect(ButtonStart, &QPushButton::clicked, this, &TForm1::ButtonStartClick);
    connect(ButtonStop, &QPushButton::clicked, this, &TForm1::ButtonStopClick);

    setFixedSize(sizeHint());
}

void TForm1::FatalEnd(const QString &text, const QString &caption)
{
    QMessageBox::critical(this, caption, text);
    QTimer::singleShot(0, qApp, &QCoreApplication::quit);
}

void TForm1::FormCreate()
{
    // Sound cues.
    FCues = std::make_unique<TCueBank>(services.cuePlayer.get());
    FCues->LoadCues();

    // Speech engine.
    FSpeechEngine = std::make_unique<TSpeechEngine>(services.voiceFactory);
    if (!FSpeechEngine->Initialize()) {
        FatalEnd(GetLangText(QStringLiteral("Message"), QStringLiteral("TTSInitFailed")),
                 GetLangText(QStringLiteral("Message"), QStringLiteral("Fatal")));
        return;
    }

    // Event list and the playback engine over it.
    FEvents = std::make_unique<TEventList>();
    FPlayback = std::make_unique<TPlaybackEngine>(*FEvents, *this, *TimerMain);
    FPlayback->SetSpeechEngine(FSpeechEngine.get());
    FPlayback->SetCues(FCues.get());

    // Grid: five columns, the header in row 0.
    GridModel = new TEventTableModel(*FEvents, this);
    StringGridEvents->setModel(GridModel);
    StringGridEvents->setItemDelegate(new TEventGridDelegate([this] { return FPlayback ? FPlayback->FiringRow() : 0; },
                                                             StringGridEvents));
    StringGridEvents->horizontalHeader()->hide();
    StringGridEvents->verticalHeader()->hide();
    StringGridEvents->verticalHeader()->setSectionResizeMode(QHeaderView::Fixed);
    StringGridEvents->verticalHeader()->setDefaultSectionSize(Px(30));
    StringGridEvents->setSelectionBehavior(QAbstractItemView::SelectRows);
    StringGridEvents->setSelectionMode(QAbstractItemView::SingleSelection);
    StringGridEvents->setEditTriggers(QAbstractItemView::NoEditTriggers);
    StringGridEvents->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    StringGridEvents->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    const int widths[TEventTableModel::ColumnCount] = {70, 70, 580, 70, 70};
    static const char *const headerKeys[TEventTableModel::ColumnCount] = {"Enabled", "Time", "Text", "Volume", "Rate"};
    for (int c = 0; c < TEventTableModel::ColumnCount; ++c) {
        StringGridEvents->setColumnWidth(c, Px(widths[c]));
        GridModel->SetHeaderText(c, GetLangText(QStringLiteral("EventList"), QString::fromLatin1(headerKeys[c])));
    }

    // Playback controls.
    SetStartCaption(GetLangText(QStringLiteral("Playback"), QStringLiteral("Start")));
    TimerMain->Stop();
    startedUp = true;
}

QString TForm1::GetLangText(const QString &section, const QString &key) const
{
    Q_UNUSED(section);
    Q_UNUSED(key);
    // No language file is loaded yet.
    return QStringLiteral("[NO_LANG]");
}

QString TForm1::LangText(const QString &section, const QString &key) const
{
    return GetLangText(section, key);
}

void TForm1::SetStartCaption(const QString &caption)
{
    ButtonStart->setText(caption);
}

void TForm1::SetClockText(const QString &text)
{
    LabelTime->setText(text);
}

void TForm1::SetNextText(const QString &text)
{
    LabelNextRemain->setText(text);
}

void TForm1::SetEditingEnabled(bool enabled)
{
    Q_UNUSED(enabled);
}

void TForm1::RefreshGrid()
{
    GridModel->RefreshGrid();
}

void TForm1::RepaintGrid()
{
    StringGridEvents->viewport()->update();
}

void TForm1::ButtonStartClick()
{
    if (FPlayback)
        FPlayback->TogglePlayback();
}

void TForm1::ButtonStopClick()
{
    if (FPlayback)
        FPlayback->StopPlayback();
}

void TForm1::TimerMainTimer()
{
    if (FPlayback)
        FPlayback->PlaybackTick();
}
