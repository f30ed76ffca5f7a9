/*
 * Tests TNamedMutex within one process and across processes. Create takes the named mutex and
 * fails while another holder has it, Held reports ownership, and Exists probes without taking it.
 * The name is freed by Release or by the death of the holding process. HoldingChild forks a
 * process that creates the mutex, reports the outcome over a pipe and then pauses until it is
 * killed with SIGKILL. Each test first calls UseAsEnvironment on a fresh TempTree.
 */
#include "platform/NamedMutex.h"

#include "support/TempTree.h"

#include <gtest/gtest.h>

#include <csignal>
#include <sys/wait.h>
#include <unistd.h>

namespace shosei {
namespace {

using test::TempTree;

// A child process that takes the mutex and holds it until it is killed.
class HoldingChild {
public:
    explicit HoldingChild(const std::string& name) {
        int ready[2];
        // If pipe fails, pid_ stays -1 and took_ stays false, so the test's ASSERT fails and Kill
        // does nothing.
        if (::pipe(ready) != 0) return;
        pid_ = ::fork();
        if (pid_ < 0) {
            ::close(ready[0]);
            ::close(ready[1]);
            return;
        }
        // The child never leaves this branch. _exit on a failed write skips destructors and the
        // rest of the test in the child, and the pause loop keeps the mutex held.
        if (pid_ == 0) {
            ::close(ready[0]);
            TNamedMutex mutex;
            char answer = mutex.Create(name) ? '1' : '0';
            if (::write(ready[1], &answer, 1) != 1) ::_exit(2);
            for (;;)
                ::pause();
        }
        ::close(ready[1]);
        char answer = 0;
        // The parent blocks here until the child has tried Create. If the child dies first, read
        // returns zero and took_ stays false.
        if (::read(ready[0], &answer, 1) == 1) took_ = answer == '1';
        ::close(ready[0]);
    }
    ~HoldingChild() { Kill(); }

    bool Took() const { return took_; }
    // Ends the child the hard way, as a crash would.
    void Kill() {
        // Covers both fork failure and a child that was already killed, so calling Kill before the
        // destructor is harmless.
        if (pid_ <= 0) return;
        ::kill(pid_, SIGKILL);
        ::waitpid(pid_, nullptr, 0);
        pid_ = -1;
    }

private:
    pid_t pid_ = -1;
    bool took_ = false;
};

} // namespace

TEST(NamedMutex, ExistsOnlyWhileAnotherHolderInThisProcessHasIt) {
    TempTree tree;
    tree.UseAsEnvironment();
    EXPECT_FALSE(TNamedMutex::Exists("SHOSEI_RENDO"));

    TNamedMutex holder;
    ASSERT_TRUE(holder.Create("SHOSEI_RENDO"));
    EXPECT_TRUE(holder.Held());
    EXPECT_TRUE(TNamedMutex::Exists("SHOSEI_RENDO"));
    EXPECT_TRUE(TNamedMutex::Exists("SHOSEI_RENDO")) << "probing must not take the mutex away";
    EXPECT_FALSE(TNamedMutex::Exists("LUMORA000"));

    TNamedMutex second;
    // A second object in the same process is refused too, not only other processes.
    EXPECT_FALSE(second.Create("SHOSEI_RENDO"));
    EXPECT_FALSE(second.Held());

    holder.Release();
    EXPECT_FALSE(holder.Held());
    EXPECT_FALSE(TNamedMutex::Exists("SHOSEI_RENDO"));
    EXPECT_TRUE(second.Create("SHOSEI_RENDO"));
}

TEST(NamedMutex, AnotherProcessHoldsItUntilItDies) {
    TempTree tree;
    tree.UseAsEnvironment();
    HoldingChild child("LUMORA000");
    ASSERT_TRUE(child.Took());
    EXPECT_TRUE(TNamedMutex::Exists("LUMORA000"));
    TNamedMutex mine;
    EXPECT_FALSE(mine.Create("LUMORA000"));

    child.Kill();
    EXPECT_FALSE(TNamedMutex::Exists("LUMORA000"));
    EXPECT_TRUE(mine.Create("LUMORA000"));
}

} // namespace shosei
