#pragma once

#include <QSortFilterProxyModel>
#include <QString>

// Shows the rows of a message model whose cells equal every filter that is set (exact, case-sensitive,
// whole text); an empty filter takes no part. The list shows one folder through the box filter. The search
// looks for a part of the name, number or text, on top of the filters.
class ProxyModel : public QSortFilterProxyModel
{
    Q_OBJECT
public:
    explicit ProxyModel(QObject* parent = nullptr);
    ~ProxyModel() override;

public slots:
    void clearFilters();
    void setPersonName(const QString& personName);
    void setPhone(const QString& phone);
    void setSmsText(const QString& smsText);
    void setDatatime(const QString& datatime);
    void setState(const QString& state);
    void setBox(const QString& box);
    // Rows whose name, number or text holds `search` anywhere, whatever the case; empty: every row.
    void setSearch(const QString& search);

protected:
    bool filterAcceptsRow(int sourceRow, const QModelIndex& sourceParent) const override;

private:
    void set(int column, const QString& value);

    // One per source column, in column order: name, number, content, time, state, box.
    QString m_filters[6];
    QString m_search;
};
