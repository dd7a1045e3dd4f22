/*
 * Serves the event list to Qt views as a table: cell values are read from the list at each
 * request, while the row count is a cached number. The list sends no signals, so after events are
 * added or removed RefreshGrid has to run; until then views keep the old count. A change inside
 * existing rows needs only RepaintAll.
 */
#include "TEventTableModel.h"

#include "core/TEventList.h"
#include "core/TimeText.h"
#include "speech/TextCut.h"

// The list is kept by reference and must outlive the model.
TEventTableModel::TEventTableModel(const TEventList &events, QObject *parent)
    : QAbstractTableModel(parent)
    , events(events)
    , shownRows(events.Count() + 1)
{}

int TEventTableModel::rowCount(const QModelIndex &parent) const
{
    // Cells have no children; a nonzero count under a valid parent would make the table look like
    // a tree.
    return parent.isValid() ? 0 : shownRows;
}

int TEventTableModel::columnCount(const QModelIndex &parent) const
{
    return parent.isValid() ? 0 : ColumnCount;
}

QString TEventTableModel::CellText(int column, int row) const
{
    if (column < 0 || column >= ColumnCount)
        return {};
    if (row == 0)
        return headers[static_cast<size_t>(column)];
    // Null when the list has shrunk and RefreshGrid has not run yet; the cell is then blank.
    const TEventItem *item = events.AtRow(row);
    if (!item)
        return {};
    switch (column) {
    case 1:
        return TimeText::FormatMinSec(item->TimeSec);
    case 2:
        return item->Text;
    case 3:
        return QString::number(item->Volume);
    case 4:
        return QString::number(item->Rate);
    // Column 0 has no text: its state goes out through CheckStateRole.
    default:
        return {};
    }
}

QString TEventTableModel::ShownText(const QString &text)
{
    return TextCut::Shortened(text, ShownTextLimit);
}

QString TEventTableModel::ToolTipText(const QString &text)
{
    return TextCut::Shortened(text, ToolTipTextLimit);
}

QVariant TEventTableModel::data(const QModelIndex &index, int role) const
{
    if (!index.isValid() || index.row() >= shownRows)
        return {};
    const int row = index.row();
    switch (role) {
    case Qt::DisplayRole:
    case Qt::AccessibleTextRole:
        return ShownText(CellText(index.column(), row));
    case HeaderRole:
        return row == 0;
    case Qt::ToolTipRole: {
        // The text column's tip: the whole text (the cell may end with an ellipsis), and
        // a warning when no installed voice can read it. Rich text, so that it wraps.
        const TEventItem *item = index.column() == 2 ? events.AtRow(row) : nullptr;
        if (!item || item->Text.isEmpty())
            return {};
        // Cut first, then escaped, so the cut cannot split an entity such as &amp; and the limit
        // counts the text's own characters.
        QString tip = QStringLiteral("<p>") + ToolTipText(item->Text).toHtmlEscaped() + QStringLiteral("</p>");
        const QString warning = textWarning ? textWarning(item->Text) : QString();
        if (!warning.isEmpty())
            tip += QStringLiteral("<p><b>") + warning.toHtmlEscaped() + QStringLiteral("</b></p>");
        return tip;
    }
    case WarningRole: {
        const TEventItem *item = index.column() == 2 ? events.AtRow(row) : nullptr;
        if (!item)
            return {};
        // The function is tested before the call because calling an empty std::function throws.
        return !item->Text.isEmpty() && textWarning && !textWarning(item->Text).isEmpty();
    }
    case FiredRole:
    case EnabledRole:
    case MissedRole: {
        const TEventItem *item = events.AtRow(row);
        if (!item)
            return {};
        return role == FiredRole ? item->Fired : role == MissedRole ? item->Missed : item->Enabled;
    }
    case Qt::CheckStateRole: {
        const TEventItem *item = index.column() == 0 ? events.AtRow(row) : nullptr;
        // An invalid value, not Unchecked, keeps views from drawing a box in the header or other
        // columns.
        if (!item)
            return {};
        return item->Enabled ? Qt::Checked : Qt::Unchecked;
    }
    default:
        return {};
    }
}

void TEventTableModel::SetHeaderText(int column, const QString &text)
{
    if (column < 0 || column >= ColumnCount)
        return;
    headers[static_cast<size_t>(column)] = text;
    const QModelIndex cell = index(0, column);
    emit dataChanged(cell, cell, {Qt::DisplayRole});
}

void TEventTableModel::RefreshGrid()
{
    const int wanted = events.Count() + 1;
    if (wanted > shownRows) {
        // Rows are added or removed at the end wherever the list really changed; RepaintAll then
        // corrects the contents. With 4 rows shown and 5 events, wanted is 6 and rows 4 to 5 are
        // inserted. shownRows must change between the begin and end calls.
        beginInsertRows(QModelIndex(), shownRows, wanted - 1);
        shownRows = wanted;
        endInsertRows();
    } else if (wanted < shownRows) {
        beginRemoveRows(QModelIndex(), wanted, shownRows - 1);
        shownRows = wanted;
        endRemoveRows();
    }
    RepaintAll();
}

void TEventTableModel::RepaintAll()
{
    // An empty list has no event row, so there is no range to report. The header is left out, as
    // SetHeaderText signals its own changes.
    if (shownRows > 1)
        emit dataChanged(index(1, 0), index(shownRows - 1, ColumnCount - 1));
}
