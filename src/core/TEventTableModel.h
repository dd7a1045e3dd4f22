#pragma once

#include <QAbstractTableModel>
#include <QString>

#include <array>

class TEventList;

// The event grid's rows over the event list: row 0 holds the header texts, row r shows
// list item r-1. Texts are produced on demand, so refilling the grid costs nothing per
// event however long the list is.
class TEventTableModel : public QAbstractTableModel
{
    Q_OBJECT

public:
    static constexpr int ColumnCount = 5;
    enum Role {
        FiredRole = Qt::UserRole + 1,  // bool: the event has fired in this run
        EnabledRole,                   // bool: the event's Enabled flag
        HeaderRole                     // bool: the row is the header row
    };

    explicit TEventTableModel(const TEventList &events, QObject *parent = nullptr);

    int rowCount(const QModelIndex &parent = QModelIndex()) const override;
    int columnCount(const QModelIndex &parent = QModelIndex()) const override;
    QVariant data(const QModelIndex &index, int role = Qt::DisplayRole) const override;

    // The text of one cell as the grid shows it (header row or event row).
    QString CellText(int column, int row) const;
    void SetHeaderText(int column, const QString &text);

    // Brings the row count to events + 1 and marks every row as changed.
    void RefreshGrid();
    // Marks every cell as changed so that views repaint, without touching the row count.
    void RepaintAll();

private:
    const TEventList &events;
    std::array<QString, ColumnCount> headers;
    int shownRows = 1;
};
