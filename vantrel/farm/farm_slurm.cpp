/*
 * Runs another program while collecting its output, and splits an option string into words by
 * shell-like quoting. RunProgram starts the program straight from an argument vector, with no
 * shell between, so quotes have no meaning to it; SplitWords is what interprets them.
 */
#include "vantrel/farm/farm_slurm.h"

#include <fcntl.h>
#include <poll.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>

#include "vantrel/common/cli_error.h"

extern char** environ;

namespace vantrel::cli {

// argv needs at least the program name, which is looked up through PATH. If a pipe or the spawn
// fails, started is not set and the output stays empty.
ProgramRun RunProgram(const std::vector<std::string>& argv) {
    ProgramRun run;
    int outPipe[2], errPipe[2];
    // Close-on-exec keeps these descriptors out of the child; the copies that dup2 makes as 1 and
    // 2 do not inherit the flag.
    if (pipe2(outPipe, O_CLOEXEC) != 0) return run;
    if (pipe2(errPipe, O_CLOEXEC) != 0) {
        close(outPipe[0]);
        close(outPipe[1]);
        return run;
    }
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, 0, "/dev/null", O_RDONLY, 0);
    posix_spawn_file_actions_adddup2(&actions, outPipe[1], 1);
    posix_spawn_file_actions_adddup2(&actions, errPipe[1], 2);
    std::vector<char*> args;
    for (const std::string& a : argv) args.push_back(const_cast<char*>(a.c_str()));
    args.push_back(nullptr);
    pid_t pid = -1;
    const int spawned = posix_spawnp(&pid, args[0], &actions, nullptr, args.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    // The parent must drop its write ends, or the reads below would never see end of file.
    close(outPipe[1]);
    close(errPipe[1]);
    if (spawned == 0) {
        run.started = true;
        // Both pipes are watched together: draining one first could deadlock once the child fills
        // the other.
        pollfd fds[2] = {{outPipe[0], POLLIN, 0}, {errPipe[0], POLLIN, 0}};
        std::string* into[2] = {&run.out, &run.err};
        int open = 2;
        while (open > 0) {
            if (poll(fds, 2, -1) < 0) {
                if (errno == EINTR) continue;
                break;
            }
            for (int i = 0; i < 2; ++i) {
                if (fds[i].fd < 0 || fds[i].revents == 0) continue;
                char buffer[4096];
                const ssize_t n = read(fds[i].fd, buffer, sizeof buffer);
                if (n > 0) {
                    into[i]->append(buffer, static_cast<std::size_t>(n));
                } else if (n == 0 || errno != EINTR) {
                    // poll ignores negative descriptors; the real one is still in its pipe array
                    // and is closed at the end.
                    fds[i].fd = -1;
                    --open;
                }
            }
        }
        int status = 0;
        while (waitpid(pid, &status, 0) < 0 && errno == EINTR) {
        }
        // A death by signal follows the shell convention: SIGKILL (9) gives 137.
        run.code = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
    }
    close(outPipe[0]);
    close(errPipe[0]);
    return run;
}

// Touching pieces join into one word: a"b c"d gives ab cd. Backslashes are literal within single
// quotes; elsewhere they take the next character as it is, and one that ends the text is kept.
std::vector<std::string> SplitWords(const std::string& text) {
    std::vector<std::string> words;
    std::string word;
    // Set by an opening quote too, so a pair of quotes with nothing between yields an empty word.
    bool inWord = false;
    char quote = 0;
    for (std::size_t i = 0; i < text.size(); ++i) {
        const char c = text[i];
        if (quote != 0) {
            if (c == quote) {
                quote = 0;
            } else if (c == '\\' && quote == '"' && i + 1 < text.size()) {
                word += text[++i];
            } else {
                word += c;
            }
        } else if (c == '\'' || c == '"') {
            quote = c;
            inWord = true;
        } else if (c == '\\' && i + 1 < text.size()) {
            word += text[++i];
            inWord = true;
        } else if (c == ' ' || c == '\t' || c == '\n') {
            if (inWord) words.push_back(word);
            word.clear();
            inWord = false;
        } else {
            word += c;
            inWord = true;
        }
    }
    if (quote != 0) throw InputError("--sbatch " + Quoted(text) + ": a quote is not closed");
    if (inWord) words.push_back(word);
    return words;
}

}  // namespace vantrel::cli
