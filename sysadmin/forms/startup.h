#pragma once

class TdmSys;

// From the connection setting to a logged-in operator: connects, creates the
// system databases on first use, shows the login. False when the program is to
// end (nothing connected, creation failed, login cancelled); what went wrong has
// been reported.
bool DataModuleCreate(TdmSys& dm);
