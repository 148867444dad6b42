/*
 * Drives a command task with calls to a Recorder, whose order vector is filled on the task's
 * threads and compared with the expected values once those commands have run. A command accepted
 * by Put belongs to the task from then on. The cases cover ordering on one thread, a command still
 * queued when Stop begins, and refused calls before a start, during a run and around a restart.
 */
#include "liveaudio/transport/ProFunctorCommandTask.h"

#include <gtest/gtest.h>

#include <mutex>
#include <vector>

namespace {

class Recorder {
  public:
    void Record(long* args) {
        std::lock_guard<std::mutex> lock(mutex);
        // A call without arguments leaves -1, a value no test expects, so it shows up as a
        // mismatch.
        order.push_back(args != nullptr ? args[0] : -1);
    }
    void Block(long*) { gate.Wait(nullptr); }

    std::mutex mutex;
    std::vector<long> order;
    CProThreadMutexCondition gate;
};

using RecordCommand = CProFunctorCommand_cpp<Recorder, void (Recorder::*)(long*), 2ul>;

IProFunctorCommand* Make(Recorder& r, long value) {
    // Record reads only the first element; the zero fills the second slot.
    const long args[2] = {value, 0};
    return RecordCommand::CreateInstance(r, &Recorder::Record, args);
}

}  // namespace

TEST(ProFunctorCommandTask, RunsCommandsInQueueOrder) {
    Recorder recorder;
    // Declared after the recorder, so it is destroyed first, while the object its commands call
    // still exists.
    CProFunctorCommandTask task;
    ASSERT_TRUE(task.Start(false, 1));
    for (long i = 0; i < 20; ++i) {
        ASSERT_TRUE(task.Put(Make(recorder, i), false));
    }
    // With a single thread working in order, the return of this call means that 0 to 19 have run
    // as well.
    ASSERT_TRUE(task.Put(Make(recorder, 20), true));  // waits until run
    std::vector<long> expected;
    for (long i = 0; i <= 20; ++i) {
        expected.push_back(i);
    }
    std::lock_guard<std::mutex> lock(recorder.mutex);
    EXPECT_EQ(recorder.order, expected);
}

TEST(ProFunctorCommandTask, CommandQueuedBeforeStopStillRuns) {
    Recorder recorder;
    CProFunctorCommandTask task;
    ASSERT_TRUE(task.Start(false, 1));
    // Hold the thread so that the next command is still queued when Stop begins.
    ASSERT_TRUE(task.Put(RecordCommand::CreateInstance(recorder, &Recorder::Block), false));
    ASSERT_TRUE(task.Put(Make(recorder, 7), false));
    // Block occupies the only thread, so command 7 cannot run until this signal lets it return.
    recorder.gate.Signal();
    task.Stop();
    std::lock_guard<std::mutex> lock(recorder.mutex);
    EXPECT_EQ(recorder.order, std::vector<long>{7});
}

TEST(ProFunctorCommandTask, StartAndPutRefusals) {
    Recorder recorder;
    CProFunctorCommandTask task;
    EXPECT_FALSE(task.Start(false, 0));
    IProFunctorCommand* command = Make(recorder, 1);
    EXPECT_FALSE(task.Put(command, false));  // not started: caller keeps it
    command->Destroy();
    ASSERT_TRUE(task.Start(false, 1));
    EXPECT_FALSE(task.Start(false, 1));
    EXPECT_FALSE(task.Put(nullptr, false));
    task.Stop();
    ASSERT_TRUE(task.Start(false, 2));  // restart after stop
    ASSERT_TRUE(task.Put(Make(recorder, 3), true));
    task.Stop();
    std::lock_guard<std::mutex> lock(recorder.mutex);
    // Value 1 is absent because its command was destroyed without having run.
    EXPECT_EQ(recorder.order, std::vector<long>{3});
}
