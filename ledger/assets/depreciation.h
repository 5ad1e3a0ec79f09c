#pragma once
#include <QList>
#include <QString>

// The depreciation of one asset in one month, by the four methods a Chinese
// small business uses. Pure: the caller says where the asset stands.

enum class DepreciationMethod {
    StraightLine = 1,   // 平均年限法
    Units = 2,          // 工作量法
    DoubleDeclining = 3, // 双倍余额递减法
    SumOfYears = 4,     // 年数总和法
};

struct DepreciationMethodInfo {
    int code;
    QString name;
};
// The methods as the 折旧方法 list shows them, in code order.
QList<DepreciationMethodInfo> DepreciationMethods();
QString DepreciationMethodName(int code);
bool IsDepreciationMethod(int code);
// The declining methods work by years of life: their life must be whole years.
bool MethodNeedsWholeYears(int code);

// What the asset is: its terms as they stand in the month.
struct AssetTerms {
    int method = 1;
    double value = 0;    // 原值
    double rate = 0;     // residual rate, percent
    int life = 0;        // months
    double totalUnits = 0; // 工作量法: the work the asset does in its life
    // Straight line: the accumulated depreciation and months used when the
    // monthly amount was last worked out (at entry, or when a change took effect).
    double basisAccumulated = 0;
    int basisUsed = 0;

    double residual() const; // 净残值, at the cent
};

// Where the asset stands at the start of the month.
struct AssetPosition {
    double accumulated = 0; // depreciation so far
    int used = 0;           // months depreciated so far
    double unitsDone = 0;   // work done so far
};

// The month's depreciation, at the cent. Never takes the asset below its
// residual value; the last month of its life (or the month its work is done)
// takes whatever is left, so that the months add up to the depreciable amount.
// units: the work of the month (工作量法 only).
double MonthDepreciation(const AssetTerms& terms, const AssetPosition& at, double units = 0);

// An amount split by shares in percent, each part at the cent, the last part
// taking what the rounding left so that the parts add up to the amount.
QList<double> SplitByShares(double amount, const QList<double>& shares);
