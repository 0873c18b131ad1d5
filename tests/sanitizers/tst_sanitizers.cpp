// Proof that the sanitizer build catches what it is built to catch and that
// its reports reach the test log: each row starts this program again as a
// child that commits one fault inside a QtTest run (so QtTest's own crash
// handler is in place, as in every real test) and checks that the child
// failed and said why. The child inherits the environment, as the children
// of any other test do, so the options tools/test.sh sets reach it too.
// Built only with QUORVEX_ASAN.

#include <QCoreApplication>
#include <QProcess>
#include <QTest>
#include <QTimer>

#include <climits>
#include <cstdint>

namespace {

// The fault the child commits, from its command line: --fault NAME.
QByteArray faultName;

// Keeps the compiler from seeing through the faults below.
volatile int sink;
char *volatile lost;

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
        QTest::newRow("leak") << QByteArray("leak") << QByteArray("ERROR: LeakSanitizer: detected memory leaks");
        QTest::newRow("use after free")
            << QByteArray("heap-use-after-free") << QByteArray("ERROR: AddressSanitizer: heap-use-after-free");
        QTest::newRow("signed overflow")
            << QByteArray("signed-overflow") << QByteArray("runtime error: signed integer overflow");
        QTest::newRow("double to int overflow")
            << QByteArray("float-cast-overflow") << QByteArray("runtime error: 1e+300 is outside the range");
        QTest::newRow("wild write, not QtTest's crash handler")
            << QByteArray("wild-write") << QByteArray("ERROR: AddressSanitizer: SEGV on unknown address");
    }
    void reported()
    {
        QFETCH(QByteArray, fault);
        QFETCH(QByteArray, report);
        QProcess child;
        child.start(QCoreApplication::applicationFilePath(), {QStringLiteral("--fault"), QString::fromLatin1(fault)});
        QVERIFY2(child.waitForFinished(60000), qPrintable(child.errorString()));
        const QByteArray log = child.readAllStandardError() + child.readAllStandardOutput();
        QVERIFY2(child.exitStatus() != QProcess::NormalExit || child.exitCode() != 0, log.constData());
        QVERIFY2(log.contains(report), log.constData());
        // The report names the place of the fault, not only the runtime's own frames.
        QVERIFY2(log.contains("commitFault"), log.constData());
        // ... and comes from the sanitizer alone: QtTest's crash handler did not step in.
        QVERIFY2(!log.contains("Received signal"), log.constData());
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
