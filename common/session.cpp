#include "common/session.h"

#include <QList>
#include <QStringList>

const std::array<QString, 5> BookStyleNames = {
    QStringLiteral("普通三栏式"), QStringLiteral("银行三栏式"), QStringLiteral("数量三栏式"),
    QStringLiteral("外币三栏式"), QStringLiteral("多栏式")};

void AccountCodeLayout::compute()
{
    CumulativeLength.fill(0);
    for (int k = 1; k <= LevelCount && k < 7; ++k)
        CumulativeLength[k] = CumulativeLength[k - 1] + LevelLength[k];
}

AccountCodeLayout AccountCodeLayout::fromLevels(const QList<int>& lengths, int maxLength)
{
    AccountCodeLayout l;
    l.LevelCount = int(qMin<qsizetype>(lengths.size(), 6));
    for (int k = 1; k <= l.LevelCount; ++k)
        l.LevelLength[k] = lengths[k - 1];
    l.compute();
    l.MaxLength = maxLength >= 0 ? maxLength : l.CumulativeLength[l.LevelCount];
    return l;
}

int AccountCodeLayout::AccountLevel(const QString& code) const
{
    for (int k = 1; k <= LevelCount; ++k)
        if (code.size() == CumulativeLength[k])
            return k;
    return 0;
}

QString AccountCodeLayout::ParentCode(const QString& code) const
{
    const int k = AccountLevel(code);
    if (k < 2)
        return {};
    return code.left(CumulativeLength[k - 1]);
}

QStringList AccountCodeLayout::AncestorCodes(const QString& code) const
{
    QStringList r;
    for (int k = 1; k <= LevelCount; ++k)
        if (CumulativeLength[k] < code.size())
            r << code.left(CumulativeLength[k]);
    return r;
}

bool AccountCodeLayout::RollsInto(const QString& code, const QString& parent) const
{
    if (code == parent)
        return true;
    if (parent.size() >= code.size() || !code.startsWith(parent))
        return false;
    for (int k = 1; k <= LevelCount; ++k)
        if (CumulativeLength[k] == parent.size())
            return true;
    return false;
}

AccountTree::AccountTree(const AccountCodeLayout& layout, const QSet<QString>& codes) : m_layout(layout), m_codes(codes)
{
    for (const QString& code : codes) {
        const QStringList up = Ancestors(code);
        if (up.isEmpty())
            continue;
        m_children[up.first()] << code;
        for (const QString& a : up)
            m_parents.insert(a);
    }
}

QStringList AccountTree::Ancestors(const QString& code) const
{
    QStringList r;
    const QStringList cuts = m_layout.AncestorCodes(code);
    for (qsizetype i = cuts.size() - 1; i >= 0; --i)
        if (m_codes.contains(cuts[i]))
            r << cuts[i];
    return r;
}
