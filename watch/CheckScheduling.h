#pragma once

class TThreadListView;

// The thread list's part of the status timer's tick: rows marked for deletion
// go once no check holds them; every other row's status counts down, and the
// threads whose interval ran out are asked for, longest overdue first. Only
// the records change for every row; the rows in view show them afterwards.
// Window's thread.
void SweepAndScheduleChecks(TThreadListView &list);
