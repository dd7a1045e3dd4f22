#pragma once

#include <QAbstractTableModel>
#include <QString>

#include <array>
#include <functional>

class TEventList;

// The event grid's rows over the event list: row 0 holds the header texts, row r shows
// list item r-1. Texts are produced on demand, so refilling the grid costs nothing per
// event however long the list is. A long event text is handed out for display and to the
// accessibility layer cut to ShownTextLimit characters and an ellipsis, so that no reader
// of the grid lays out or sends more than a screenful; CellText gives the whole text.
// Window's thread only; nothing blocks.
class TEventTableModel : public QAbstractTableModel
{
    Q_OBJECT

public:
    static constexpr int ColumnCount = 5;
    // The most characters of a cell's text that DisplayRole and AccessibleTextRole give,
    // the ellipsis that ends a cut text included.
    static constexpr int ShownTextLimit = 500;
    // The most characters of a text its tooltip shows: a screenful, read whole by anyone
    // who stops on the row; longer texts end with an ellipsis there too.
    static constexpr int ToolTipTextLimit = 3000;
    enum Role
    {
        FiredRole = Qt::UserRole + 1,  // bool: the event has fired in this run
        EnabledRole,                   // bool: the event's Enabled flag
        HeaderRole,                    // bool: the row is the header row
        MissedRole,                    // bool: the event fell due while the clock stood still and
                                       // was passed by unsaid (it is fired too, shown so)
        WarningRole                    // bool: the text cell carries a warning (the text warning
                                       // has one for its text): the row shows a mark
    };

    explicit TEventTableModel(const TEventList &events, QObject *parent = nullptr);

    int rowCount(const QModelIndex &parent = QModelIndex()) const override;
    int columnCount(const QModelIndex &parent = QModelIndex()) const override;
    QVariant data(const QModelIndex &index, int role = Qt::DisplayRole) const override;

    // The text of one cell as the grid shows it (header row or event row).
    QString CellText(int column, int row) const;
    // A text as DisplayRole gives it: whole up to ShownTextLimit characters, else cut
    // before that, never inside a surrogate pair, and ended with "…".
    static QString ShownText(const QString &text);
    void SetHeaderText(int column, const QString &text);
    // The warning the text cell's tooltip adds below the text (no installed voice reads
    // it, or nothing in it can be said), or nothing.
    using TTextWarning = std::function<QString(const QString &text)>;
    void SetTextWarning(TTextWarning warning) { textWarning = std::move(warning); }
    // A text as its tooltip gives it: whole up to ToolTipTextLimit characters.
    static QString ToolTipText(const QString &text);

    // Brings the row count to events + 1 and marks every row as changed.
    void RefreshGrid();
    // Marks every cell as changed so that views repaint, without touching the row count.
    void RepaintAll();

private:
    const TEventList &events;
    std::array<QString, ColumnCount> headers;
    TTextWarning textWarning;
    int shownRows = 1;
};
