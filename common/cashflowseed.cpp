#include "common/cashflowseed.h"

#include "common/database.h"
#include "common/seedloader.h"

namespace CashFlowSeed {

void LayItems(Database& zt, int chart)
{
    const QString folder = QStringLiteral(":/seed/cashflow/") + (chart == 2 ? QStringLiteral("enterprise") : QStringLiteral("small"));
    zt.exec(QStringLiteral("delete from zz_xjgz"));
    zt.exec(QStringLiteral("delete from zz_xjxm"));
    SeedLoader::loadTable(zt, folder + QStringLiteral("/zz_xjxm.tsv"), QStringLiteral("zz_xjxm"), 0);
    SeedLoader::loadTable(zt, folder + QStringLiteral("/zz_xjgz.tsv"), QStringLiteral("zz_xjgz"), 0);
}

} // namespace CashFlowSeed
