#pragma once
#include <QDate>
#include <QList>
#include <QObject>
#include <QPair>

class QComboBox;
class QDateEdit;

// Keeps a filter's periods and dates in step. Choosing the first period
// moves the first date to that period's first day, choosing the last period
// moves the last date to its last day; a date moved into another period
// chooses that period, and the date stays as typed. The period lists hold
// periods 1..12 in order.
class PeriodDateLink : public QObject {
    Q_OBJECT
public:
    // periods[i]: the first and last day of period i+1.
    PeriodDateLink(QComboBox* fromPeriod, QComboBox* toPeriod, QDateEdit* fromDate, QDateEdit* toDate,
                   QList<QPair<QDate, QDate>> periods);

    // The period (1..12) holding the day; 0 when none does.
    int PeriodOf(const QDate& day) const;

private:
    void periodChosen(bool first);
    void dateMoved(bool first);

    QComboBox* m_fromPeriod;
    QComboBox* m_toPeriod;
    QDateEdit* m_fromDate;
    QDateEdit* m_toDate;
    QList<QPair<QDate, QDate>> m_periods;
};
