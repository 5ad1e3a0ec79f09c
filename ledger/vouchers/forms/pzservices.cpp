#include "ledger/basicdata/forms/frmselhsxm.h"
#include "ledger/vouchers/forms/frmpz.h"
#include "ledger/vouchers/forms/frmpzdesign.h"

void AddProgramPzServices(PzServices& s, Database zt, const SessionContext& session)
{
    (void)session;
    s.pickItem = [zt](QWidget* p, const QString& type, QString& code, QString& name) {
        return TfrmSelHsxm::Choose(zt, type, p, code, name);
    };
    s.preview = [](QWidget* p, const QString& html) { PreviewVoucherHtml(p, html); };
    s.design = [](QWidget* p, const VoucherPrintData& voucher) {
        TfrmPzDesign dlg(voucher, p);
        dlg.exec();
    };
}
