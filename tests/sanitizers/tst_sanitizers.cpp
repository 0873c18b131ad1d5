// SPDX-FileCopyrightText: 2009-2026 The Quorvex developers
// SPDX-License-Identifier: GPL-3.0-or-later
// Licensed under the GNU General Public License version 3 or later.

// Proof that the sanitizer build catches what it is built to catch and that
// its reports reach the test log: each row starts this program again as a
// child that commits one fault inside a QtTest run (so QtTest's own crash
// handler is in place, as in every real test) and checks that the child
// failed and said why. The child gets no sanitizer options from the
// environment: what it reports with comes built into it
// (tests/sanitizers/SanitizerDefaults.cpp.in), as for the children of any
// other test. Built with QUORVEX_ASAN (memory and undefined behaviour rows)
// and QUORVEX_TSAN (the race row).

#include <QCoreApplication>
#include <QProcess>
#include <QTest>
#include <QTimer>

#include <climits>
#include <cstdint>
#include <cstdio>
#include <thread>

namespace {

// The fault the child commits, from its command line: --fault NAME.
QByteArray faultName;

// Keeps the compiler from seeing through the faults below.
volatile int sink;
char *volatile lost;

// A store to sink, made from two threads.
__attribute__((noinline)) void storeRaced(int value)
{
    sink = value;
}

void commitFault(const QByteArray &name)
{
    if (name == "leak") {
        lost = new char[4242];
        lost = nullptr;
    } else if (name == "heap-use-after-free") {
        int *volatile freed = new int(1);
        delete freed;
        sink = *freed;
    } else if (name == "signed-overflow") {
        volatile int big = INT_MAX;
        sink = big + 1;
    } else if (name == "float-cast-overflow") {
        volatile double huge = 1e300;
        sink = static_cast<int>(huge);
    } else if (name == "wild-write") {
        // A store through a pointer that is neither null nor allocated: the
        // hardware fault, not a check, stops it.
        *reinterpret_cast<volatile int *>(std::uintptr_t{0x1000}) = 1;
    } else if (name == "data-race") {
        // The window's thread and a thread of ours store to one variable
        // with no lock between them. The line after it is never reached
        // when the sanitizer stops at the first report, as it is told to.
        std::thread other(storeRaced, 1);
        storeRaced(2);
        other.join();
        std::fputs("went on after the race\n", stderr);
    }
}

} // namespace

// Run in the child: commits the fault from inside the event loop, the way
// a faulty handler of the program would.
class tst_SanitizerFault : public QObject
{
    Q_OBJECT

private slots:
    void fault()
    {
        bool done = false;
        QTimer::singleShot(0, this, [&done] {
            commitFault(faultName);
            done = true;
        });
        QTRY_VERIFY(done);
    }
};

class tst_Sanitizers : public QObject
{
    Q_OBJECT

private slots:
    void reported_data()
    {
        QTest::addColumn<QByteArray>("fault");
        QTest::addColumn<QByteArray>("report");
#if defined(__SANITIZE_THREAD__)
        QTest::newRow("data race, from inside the event loop")
            << QByteArray("data-race") << QByteArray("WARNING: ThreadSanitizer: data race");
#else
        QTest::newRow("leak") << QByteArray("leak") << QByteArray("ERROR: LeakSanitizer: detected memory leaks");
        QTest::newRow("use after free")
            << QByteArray("heap-use-after-free") << QByteArray("ERROR: AddressSanitizer: heap-use-after-free");
        QTest::newRow("signed overflow")
            << QByteArray("signed-overflow") << QByteArray("runtime error: signed integer overflow");
        QTest::newRow("double to int overflow")
            << QByteArray("float-cast-overflow") << QByteArray("runtime error: 1e+300 is outside the range");
        QTest::newRow("wild write, not QtTest's crash handler")
            << QByteArray("wild-write") << QByteArray("ERROR: AddressSanitizer: SEGV on unknown address");
#endif
    }
    void reported()
    {
        QFETCH(QByteArray, fault);
        QFETCH(QByteArray, report);
        QProcess child;
        // Only what is built into the child decides how it reports.
        QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
        for (const char *name : {"ASAN_OPTIONS", "LSAN_OPTIONS", "UBSAN_OPTIONS", "TSAN_OPTIONS"})
            environment.remove(QLatin1String(name));
        child.setProcessEnvironment(environment);
        child.start(QCoreApplication::applicationFilePath(), {QStringLiteral("--fault"), QString::fromLatin1(fault)});
        QVERIFY2(child.waitForFinished(60000), qPrintable(child.errorString()));
        const QByteArray log = child.readAllStandardError() + child.readAllStandardOutput();
        QVERIFY2(child.exitStatus() != QProcess::NormalExit || child.exitCode() != 0, log.constData());
        QVERIFY2(log.contains(report), log.constData());
        // The report names the place of the fault, not only the runtime's own frames.
        QVERIFY2(log.contains("commitFault"), log.constData());
        // ... and comes from the sanitizer alone: QtTest's crash handler did not step in.
        QVERIFY2(!log.contains("Received signal"), log.constData());
        // The first report ended the child.
        QVERIFY2(!log.contains("went on after"), log.constData());
    }
};

int main(int argc, char **argv)
{
    for (int i = 1; i + 1 < argc; ++i) {
        if (qstrcmp(argv[i], "--fault") == 0)
            faultName = argv[i + 1];
    }
    QCoreApplication app(argc, argv);
    if (!faultName.isEmpty()) {
        tst_SanitizerFault fault;
        return QTest::qExec(&fault, QStringList{QCoreApplication::applicationFilePath()});
    }
    tst_Sanitizers test;
    return QTest::qExec(&test, argc, argv);
}

#include "tst_sanitizers.moc"
