#pragma once
// What the windows of the meter's checks share: a number typed with a comma
// or a point, and a check's figures and result as a window shows them, in the
// interface's language and the desktop's decimal separator.

#include "journal/JournalChecks.h"

#include <QString>

#include <optional>

// A number typed with either decimal separator, blanks around it allowed;
// none for anything else.
std::optional<double> TypedNumber(const QString& text);

// "E_n = 0,37 — пройдена" / "E_n = 2,19 — не пройдена"; "нет измерений".
QString CheckVerdictText(const CheckRun& check);
// n, x̄, u_c, U_lab with k, the reference's λ ± U and the verdict, one line.
QString CheckFiguresText(const CheckRun& check);
