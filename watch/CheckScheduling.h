#pragma once

class TThreadListView;
class TThreadRow;

// The thread list's part of the status timer's tick: rows marked for deletion
// go once no check holds them; every other row's status counts down, and the
// threads whose interval ran out are asked for, longest overdue first. Only
// the records change for every row; the rows in view show them afterwards.
// Window's thread.
void SweepAndScheduleChecks(TThreadListView &list);

// Asks for a check of row's thread now. Window's thread; throws TError when
// the system refuses a worker.
void StartRowCheck(TThreadRow *row);
