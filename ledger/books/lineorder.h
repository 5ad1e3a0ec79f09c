#pragma once

// Lines of one day and voucher type in the order every book lists them: the
// voucher number as a number (2 before 10), then as text, then the voucher
// and the line. The last two make the order total, so lines with equal keys
// never follow the order the database happened to return them in.
template <class Line>
bool VoucherNumberBefore(const Line& a, const Line& b)
{
    if (a.pznoNumber != b.pznoNumber)
        return a.pznoNumber < b.pznoNumber;
    if (a.pzno != b.pzno)
        return a.pzno < b.pzno;
    if (a.pid != b.pid)
        return a.pid < b.pid;
    return a.xh < b.xh;
}
