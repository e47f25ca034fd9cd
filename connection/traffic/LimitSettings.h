#pragma once

#include "UsageLimits.h"

#include <QString>

struct AppSettings;

// The allowances of the settings record ([Limits] of AppSetting.ini), and the texts that tell of them.
LimitPlan limitPlanOf(const AppSettings& settings);
LimitMarks limitMarksOf(const AppSettings& settings);
void storeLimitMarks(const LimitMarks& marks, AppSettings& settings);

// "Data left: 1.25 GB of 5.0 GB", "Time left: 12:30:00 of 40:00:00" in the current language.
QString allowanceCaption(LimitEvent kind, const AllowanceState& state);
// What a warning says, in the current language.
QString limitEventText(LimitEvent event, const LimitPlan& plan, const AllowanceState& state);
// A bar of ten cells for a text that cannot hold a picture (the tray's tooltip): filled cells for what is left.
QString allowanceBarText(const AllowanceState& state);
