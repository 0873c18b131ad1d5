// SPDX-FileCopyrightText: 2009-2026 The Quorvex developers
// SPDX-License-Identifier: GPL-3.0-or-later
// Licensed under the GNU General Public License version 3 or later.

#include "TlsServer.h"

#include <csignal>

#include <fcntl.h>
#include <poll.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <QElapsedTimer>
#include <QFile>
#include <QList>

namespace {

constexpr int StartLimitMs = 20000;

// Starts args[0], found on the PATH, with the file actions given; -1 when it cannot.
pid_t Spawn(QList<QByteArray> args, const posix_spawn_file_actions_t *actions)
{
    std::vector<char *> argv;
    for (QByteArray &arg : args)
        argv.push_back(arg.data());
    argv.push_back(nullptr);
    pid_t pid = -1;
    return posix_spawnp(&pid, argv[0], actions, nullptr, argv.data(), environ) == 0 ? pid : -1;
}

// Runs a program to its end with its output going to log; true when it ended with 0.
bool Run(const QList<QByteArray> &args, const QByteArray &log)
{
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, STDOUT_FILENO, log.constData(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    posix_spawn_file_actions_adddup2(&actions, STDOUT_FILENO, STDERR_FILENO);
    const pid_t pid = Spawn(args, &actions);
    posix_spawn_file_actions_destroy(&actions);
    int status = 0;
    return pid > 0 && waitpid(pid, &status, 0) == pid && WIFEXITED(status) && WEXITSTATUS(status) == 0;
}

} // namespace

TTlsServer::TTlsServer()
{
    if (!m_dir.isValid())
        return;
    const QByteArray dir = QFile::encodeName(m_dir.path()) + '/';
    if (!Run({"openssl", "req", "-x509", "-newkey", "rsa:2048", "-nodes", "-keyout", dir + "key.pem", "-out",
              dir + "cert.pem", "-subj", "/CN=127.0.0.1", "-days", "1", "-addext", "subjectAltName=IP:127.0.0.1"},
             dir + "req.log"))
        return;

    // s_server tells the port it got on its standard output: "ACCEPT 127.0.0.1:45689".
    int out[2];
    if (pipe2(out, O_CLOEXEC) != 0)
        return;
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_adddup2(&actions, out[1], STDOUT_FILENO);
    posix_spawn_file_actions_addopen(&actions, STDERR_FILENO, "/dev/null", O_WRONLY, 0);
    const pid_t pid = Spawn({"openssl", "s_server", "-accept", "127.0.0.1:0", "-cert", dir + "cert.pem", "-key",
                             dir + "key.pem", "-www"},
                            &actions);
    posix_spawn_file_actions_destroy(&actions);
    close(out[1]);
    if (pid < 0) {
        close(out[0]);
        return;
    }
    // m_out stays open while the server runs: a write into a closed pipe would end it.
    m_pid = pid;
    m_out = out[0];

    QByteArray said;
    QElapsedTimer clock;
    clock.start();
    while (!said.contains('\n') || !said.contains("ACCEPT")) {
        pollfd ready{out[0], POLLIN, 0};
        if (clock.elapsed() > StartLimitMs || poll(&ready, 1, 100) < 0)
            break;
        char chunk[256];
        const ssize_t got = (ready.revents & (POLLIN | POLLHUP)) ? read(out[0], chunk, sizeof chunk) : -1;
        if (got == 0)
            break;
        if (got > 0)
            said.append(chunk, got);
        const qsizetype accept = said.indexOf("ACCEPT ");
        const qsizetype end = accept >= 0 ? said.indexOf('\n', accept) : -1;
        if (end > 0) {
            const QByteArray line = said.mid(accept, end - accept).trimmed();
            m_port = line.mid(line.lastIndexOf(':') + 1).toInt();
            break;
        }
    }
}

TTlsServer::~TTlsServer()
{
    if (m_pid > 0) {
        kill(m_pid, SIGTERM);
        waitpid(m_pid, nullptr, 0);
    }
    if (m_out >= 0)
        close(m_out);
}

QString TTlsServer::url(const QString &path) const
{
    return QStringLiteral("https://127.0.0.1:%1").arg(m_port) + path;
}

QByteArray TTlsServer::certificateFile() const
{
    return QFile::encodeName(m_dir.path()) + "/cert.pem";
}
