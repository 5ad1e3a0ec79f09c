#include "ledger/basicdata/forms/perioddatelink.h"

#include <QComboBox>
#include <QDateEdit>
#include <QSignalBlocker>

PeriodDateLink::PeriodDateLink(QComboBox* fromPeriod, QComboBox* toPeriod, QDateEdit* fromDate, QDateEdit* toDate,
                               QList<QPair<QDate, QDate>> periods)
    : QObject(fromPeriod), m_fromPeriod(fromPeriod), m_toPeriod(toPeriod), m_fromDate(fromDate), m_toDate(toDate),
      m_periods(std::move(periods))
{
    connect(m_fromPeriod, &QComboBox::currentIndexChanged, this, [this] { periodChosen(true); });
    connect(m_toPeriod, &QComboBox::currentIndexChanged, this, [this] { periodChosen(false); });
    connect(m_fromDate, &QDateEdit::dateChanged, this, [this] { dateMoved(true); });
    connect(m_toDate, &QDateEdit::dateChanged, this, [this] { dateMoved(false); });
}

int PeriodDateLink::PeriodOf(const QDate& day) const
{
    for (int i = 0; i < m_periods.size(); ++i)
        if (m_periods[i].first.isValid() && m_periods[i].first <= day && day <= m_periods[i].second)
            return i + 1;
    return 0;
}

void PeriodDateLink::periodChosen(bool first)
{
    const int index = (first ? m_fromPeriod : m_toPeriod)->currentIndex();
    if (index < 0 || index >= m_periods.size())
        return;
    const QDate day = first ? m_periods[index].first : m_periods[index].second;
    if (!day.isValid())
        return;
    QDateEdit* edit = first ? m_fromDate : m_toDate;
    // The day lies in the period chosen: the date's own handler has nothing to move.
    const QSignalBlocker quiet(edit);
    edit->setDate(day);
}

void PeriodDateLink::dateMoved(bool first)
{
    const int period = PeriodOf((first ? m_fromDate : m_toDate)->date());
    QComboBox* list = first ? m_fromPeriod : m_toPeriod;
    if (period == 0 || list->currentIndex() == period - 1)
        return;
    // Quietly, or the period would pull the typed date back to its first or last day.
    const QSignalBlocker quiet(list);
    list->setCurrentIndex(period - 1);
}
