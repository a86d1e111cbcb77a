#include "platform/preview/Ghostscript.h"

#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QProcessEnvironment>
#include <QTemporaryDir>

#include <algorithm>
#include <cerrno>
#include <cmath>
#include <optional>
#include <vector>

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

namespace kestora::platform {

namespace {

// Texts as the child's argv or environ takes them: the byte arrays own the characters.
class CStrings {
public:
    explicit CStrings(std::vector<QByteArray> texts) : m_texts(std::move(texts))
    {
        for (QByteArray &text : m_texts)
            m_pointers.push_back(text.data());
        m_pointers.push_back(nullptr);
    }
    char *const *data() { return m_pointers.data(); }

private:
    std::vector<QByteArray> m_texts;
    std::vector<char *> m_pointers;
};

// What a child wrote to its standard output, read until it ends; nothing when it could not start,
// ran past the time limit, wrote past the output limit or did not exit with 0. The child is
// started with posix_spawn, not QProcess: QProcess forks, which copies the page tables of the
// whole application (hundreds of megabytes with a large collection open) for every preview
// drawn, and leaves the application's own pages to fault again on their next write.
std::optional<QByteArray> outputOfChild(const QString &program, const QStringList &arguments,
                                        const QStringList &environment, int timeoutMs, qint64 outputLimit)
{
    std::vector<QByteArray> argv{QFile::encodeName(program)};
    for (const QString &argument : arguments)
        argv.push_back(argument.toLocal8Bit());
    std::vector<QByteArray> variables;
    for (const QString &entry : environment)
        variables.push_back(entry.toLocal8Bit());
    CStrings childArguments(std::move(argv));
    CStrings childEnvironment(std::move(variables));

    int outputPipe[2];
    if (pipe2(outputPipe, O_CLOEXEC) != 0)
        return std::nullopt;
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, STDIN_FILENO, "/dev/null", O_RDONLY, 0);
    posix_spawn_file_actions_adddup2(&actions, outputPipe[1], STDOUT_FILENO);
    posix_spawn_file_actions_addopen(&actions, STDERR_FILENO, "/dev/null", O_WRONLY, 0);
    // Nothing else of ours reaches the interpreter, whatever was opened without close-on-exec.
    posix_spawn_file_actions_addclosefrom_np(&actions, STDERR_FILENO + 1);
    posix_spawnattr_t attributes;
    posix_spawnattr_init(&attributes);
    sigset_t none;
    sigemptyset(&none);
    sigset_t defaults;
    sigemptyset(&defaults);
    sigaddset(&defaults, SIGPIPE);
    posix_spawnattr_setsigmask(&attributes, &none);
    posix_spawnattr_setsigdefault(&attributes, &defaults);
    posix_spawnattr_setflags(&attributes, POSIX_SPAWN_SETSIGMASK | POSIX_SPAWN_SETSIGDEF);
    pid_t child = 0;
    const int started = posix_spawnp(&child, childArguments.data()[0], &actions, &attributes, childArguments.data(),
                                     childEnvironment.data());
    posix_spawnattr_destroy(&attributes);
    posix_spawn_file_actions_destroy(&actions);
    ::close(outputPipe[1]);
    if (started != 0) {
        ::close(outputPipe[0]);
        return std::nullopt;
    }

    QByteArray output;
    QElapsedTimer clock;
    clock.start();
    bool abandoned = false;
    char chunk[65536];
    for (;;) {
        const qint64 left = timeoutMs - clock.elapsed();
        if (left <= 0) {
            abandoned = true;
            break;
        }
        pollfd readable{outputPipe[0], POLLIN, 0};
        const int ready = ::poll(&readable, 1, int(std::min<qint64>(left, 100)));
        if (ready < 0 && errno != EINTR) {
            abandoned = true;
            break;
        }
        if (ready <= 0)
            continue;
        const ssize_t got = ::read(outputPipe[0], chunk, sizeof chunk);
        if (got < 0 && (errno == EINTR || errno == EAGAIN))
            continue;
        if (got <= 0)
            break; // the child closed its output
        output.append(chunk, qsizetype(got));
        if (output.size() > outputLimit) {
            abandoned = true;
            break;
        }
    }
    ::close(outputPipe[0]);
    // A program may close its output and run on: the time limit holds until it has exited.
    int status = 0;
    while (!abandoned) {
        const pid_t done = ::waitpid(child, &status, WNOHANG);
        if (done == child)
            break;
        if (done < 0 && errno != EINTR) {
            abandoned = true;
            break;
        }
        if (clock.elapsed() >= timeoutMs) {
            abandoned = true;
            break;
        }
        ::usleep(2000);
    }
    if (abandoned) {
        ::kill(child, SIGKILL);
        while (::waitpid(child, &status, 0) < 0 && errno == EINTR) {
        }
        return std::nullopt;
    }
    if (!WIFEXITED(status) || WEXITSTATUS(status) != 0)
        return std::nullopt;
    return output;
}

} // namespace

QStringList Ghostscript::arguments(const QString &path, double dpi)
{
    const double resolution = std::isfinite(dpi) ? std::clamp(dpi, 1.0, 2400.0) : 72.0;
    return {
        QStringLiteral("-dSAFER"),
        QStringLiteral("-dBATCH"),
        QStringLiteral("-dNOPAUSE"),
        QStringLiteral("-dQUIET"),
        // What the program itself prints must not mix with the picture on standard output.
        QStringLiteral("-sstdout=%stderr"),
        QStringLiteral("-sDEVICE=png16m"),
        QStringLiteral("-dEPSCrop"),
        QStringLiteral("-dFirstPage=1"),
        QStringLiteral("-dLastPage=1"),
        QStringLiteral("-dTextAlphaBits=4"),
        QStringLiteral("-dGraphicsAlphaBits=4"),
        QStringLiteral("-r%1").arg(resolution, 0, 'f', 2),
        QStringLiteral("-sOutputFile=-"),
        QFileInfo(path).absoluteFilePath(),
    };
}

QImage Ghostscript::renderFirstPage(const QString &path, double dpi) const
{
    if (path.isEmpty() || !QFileInfo(path).isFile())
        return {};

    // -dSAFER still lets a program write anywhere in Ghostscript's temporary folder (/tmp unless
    // TMPDIR says otherwise). Each run gets an empty folder of its own there, removed afterwards,
    // so a hostile file cannot plant or overwrite files in the shared one.
    QTemporaryDir sandbox;
    if (!sandbox.isValid())
        return {};

    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    // Options from the environment could switch the sandbox off.
    environment.remove(QStringLiteral("GS_OPTIONS"));
    for (const QString &name : {QStringLiteral("TMPDIR"), QStringLiteral("TEMP"), QStringLiteral("TMP")})
        environment.insert(name, sandbox.path());
    const std::optional<QByteArray> output = outputOfChild(m_options.program, arguments(path, dpi),
                                                           environment.toStringList(), m_options.timeoutMs,
                                                           m_options.outputLimit);
    if (!output || output->isEmpty())
        return {};
    QImage image;
    if (!image.loadFromData(*output, "PNG"))
        return {};
    return image;
}

} // namespace kestora::platform
