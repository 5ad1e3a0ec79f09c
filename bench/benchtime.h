#pragma once
#include <QElapsedTimer>
#include <algorithm>

#include "common/database.h"

// Timing helpers the benchmarks share.
inline double seconds(const QElapsedTimer& t) { return double(t.nsecsElapsed()) / 1e9; }

// Best of three runs of f.
template <class F>
double best(F&& f)
{
    double b = 1e9;
    for (int i = 0; i < 3; ++i) {
        QElapsedTimer t;
        t.start();
        f();
        b = std::min(b, seconds(t));
    }
    return b;
}

// Reads every row; the count of rows.
inline int drain(Query q)
{
    int n = 0;
    while (q.next())
        ++n;
    return n;
}
