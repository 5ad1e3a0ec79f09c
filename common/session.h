#pragma once
#include <QHash>
#include <QSet>
#include <QString>
#include <QStringList>
#include <array>

// How account codes are cut into levels for one account set.
struct AccountCodeLayout {
    int LevelCount = 0;                   // 1..6
    int MaxLength = 0;                    // kmc0
    std::array<int, 7> LevelLength{};     // [1..LevelCount]
    std::array<int, 7> CumulativeLength{}; // [0] is 0

    // Fills the cumulative lengths from LevelCount and LevelLength.
    void compute();
    static AccountCodeLayout fromLevels(const QList<int>& lengths, int maxLength = -1);

    // The level whose cumulative length equals the code's length; 0 for none.
    int AccountLevel(const QString& code) const;
    // The code cut to the previous level; empty for level 1 or no level.
    QString ParentCode(const QString& code) const;
    // Every proper prefix of the code that is a complete code of a level, shortest first.
    QStringList AncestorCodes(const QString& code) const;
    // The one roll-up rule of the books: the amounts of `code` count in
    // `parent` when it is the code itself or one of its AncestorCodes. A code
    // that does not fit the layout still rolls into its level cuts (so into its
    // level-1 account, and every total stays whole); a prefix at no level cut
    // (1 of 1001, 10011 of 100111 in 4-2-2) is never a parent.
    bool RollsInto(const QString& code, const QString& parent) const;
};

// A chart's accounts as the code layout nests them: RollsInto applied to a
// whole chart, for posting and the opening balances alike.
class AccountTree {
public:
    AccountTree(const AccountCodeLayout& layout, const QSet<QString>& codes);
    bool Contains(const QString& code) const { return m_codes.contains(code); }
    // The chart's accounts the code's amounts roll into besides its own, longest first.
    QStringList Ancestors(const QString& code) const;
    // Whether some account of the chart rolls into this one.
    bool HasChildren(const QString& code) const { return m_parents.contains(code); }
    // The accounts whose nearest ancestor in the chart is this one.
    QStringList Children(const QString& code) const { return m_children.value(code); }

private:
    AccountCodeLayout m_layout;
    QSet<QString> m_codes;
    QSet<QString> m_parents;
    QHash<QString, QStringList> m_children;
};

// The logged-in state of the ledger program.
struct SessionContext {
    QString OperatorNo;
    QString OperatorName;
    QString BusinessDate; // yyyy-MM-dd
    QString AccountSetCode;
    QString AccountSetName;
    int AccountYear = 0;
    int StartMonth = 1;
    QString SupervisorName;
    AccountCodeLayout CodeLayout;
};

// The logged-in state of the administration program.
struct AdminSession {
    QString OperatorNo;
    QString OperatorName;
    QString LoginDate;
};

// The five book layouts, indexed by zz_kmzd.zbtype.
extern const std::array<QString, 5> BookStyleNames;
