#pragma once

class TdmSys;

// From the connection setting to a logged-in operator: connects, creates the
// system databases on first use, shows the login. False when the program is to
// end (nothing connected, creation failed, login cancelled); what went wrong has
// been reported.
bool DataModuleCreate(TdmSys& dm);

class QString;
// After a login with an empty or reset password: the operator sets a new one
// before the main window opens. False when he cancelled (the program ends).
bool SetNewPasswordAtLogin(TdmSys& dm, const QString& operatorItem, const QString& typedPassword);
