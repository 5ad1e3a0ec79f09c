#pragma once
#include "sysadmin/forms/accountsetform.h"

// "修改帐套参数": the set's name, supervisor, layout, company and voucher types.
class TfrmMdy : public AccountSetForm {
    Q_OBJECT
public:
    explicit TfrmMdy(TdmSys& dm, QWidget* parent = nullptr);
    // Fills the dialog from the set and opens its database. Throws VelmarError.
    void FormShow(const QString& code);

public slots:
    void btnOkClick() override;

private:
    SysAdmin::AccountSetRecord m_record;
};
