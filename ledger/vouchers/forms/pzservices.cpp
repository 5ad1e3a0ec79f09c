#include "ledger/basicdata/forms/frmselhsxm.h"
#include "ledger/basicdata/forms/frmselkm.h"
#include "ledger/vouchers/forms/frmpz.h"
#include "ledger/vouchers/forms/frmpzdesign.h"

void AddProgramPzServices(PzServices& s, Database zt, const SessionContext& session)
{
    s.pickAccount = [zt, session](QWidget* p, const QString& typed, QString& code) {
        TfrmSelKm dlg(zt, session.CodeLayout, p);
        dlg.LeafOnly = true;
        dlg.setFind(typed);
        if (dlg.exec() != QDialog::Accepted)
            return false;
        code = dlg.ChosenCode;
        return true;
    };
    s.pickHelpCode = [zt](QWidget* p, const QString& typed, QString& code) {
        TfrmSelKm2 dlg(p);
        dlg.Open(zt, typed);
        if (dlg.exec() != QDialog::Accepted)
            return false;
        code = dlg.ChosenCode;
        return true;
    };
    s.pickItem = [zt](QWidget* p, const QString& type, QString& code, QString& name) {
        return TfrmSelHsxm::Choose(zt, type, p, code, name);
    };
    s.pickFromList = [](QWidget* p, const QString& title, const QStringList& headers,
                        const QList<TfrmPickList::Row>& rows, const QString& typed, int& chosen) {
        return TfrmPickList::Choose(p, title, headers, rows, typed, chosen);
    };
    s.preview = [](QWidget* p, const QString& html) { PreviewVoucherHtml(p, html); };
    s.design = [](QWidget* p, const VoucherPrintData& voucher) {
        TfrmPzDesign dlg(voucher, p);
        dlg.exec();
    };
}
