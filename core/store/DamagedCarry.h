// DamagedCarry: carries the rows of the message database's damaged files (DamagedFiles: moved
// aside, marked ".carry") into the live store, in steps, while the store is in use. The message
// database (wines_model) calls begin() when it opens its file and then step() at turns of the run
// loop until nothing is left, so the first screen never waits for a carry; a quit stops it between
// two steps, or inside one (which is then rolled back).
//
// - Steps. A step carries what a few milliseconds allow (Settings). Each step's rows and the
//   record of how far the carry got (tables of the store's own: "carryProgress", with the ranges
//   of ids read in "carryRange") are one transaction, so a carry cut short anywhere (a quit, a
//   kill, the power gone) goes on at the next start from where its last step ended, every row
//   once (SqliteSalvage, SqliteCarriedRows). The first step of a file (at begin(), before the
//   store takes any row) keeps the ids its rows may need free: every row the app stores
//   meanwhile takes an id above them, each table's next id stays above the ids the file had
//   handed out, and the store notes up to which id its rows are carried ones ("carryRoom"), so
//   that a later file's first step makes room only among the rows stored meanwhile. Files are
//   carried newest first; a file carried is recorded ("carriedFile"), in the transaction of its
//   last step, and renamed without ".carry".
// - Tries. Before each step the file's record in the note (SalvageNote) says where the step
//   begins and how often a step began there; a start that finds the carry's record in the store
//   still at that point knows the app died there. After kTries starts that died at one point,
//   the point is passed by: the rest of a table's B-tree read is left to its leaf pages, a leaf
//   page is skipped (after a death among leaf pages they are read one a step, so the one it died
//   in is found). Only a file whose opening itself kept ending the app is set aside
//   (".failed"). A note that is not one of ours, or whose record the store does not hold (its
//   key), sets nothing aside and skips nothing; a note that cannot be written or removed is
//   logged, and the carry goes on without it.
// - Read errors. A file whose carry met blocks that failed to read stays waiting and is carried
//   again at later starts (kPasses runs at most), each run taking only the rows no earlier run
//   read.
// - Bounds. At most `kept` damaged files are kept (carried ones, those set aside and those
//   waiting alike); beyond, the oldest go, the carried ones first.
// Nothing found beside the store is taken at its word: only regular files of our names are
// read, and a file that is the store itself under another name is left alone. Main thread.
#pragma once

#include <chrono>
#include <cstddef>
#include <cstdint>
#include <deque>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "core/store/DamagedFiles.h"
#include "core/store/SalvageNote.h"
#include "core/store/SqliteDb.h"
#include "core/store/SqliteFileImage.h"
#include "core/store/SqliteSalvage.h"
#include "platform/foundation/Result.h"

class DamagedCarry {
  public:
    // Starts that died at one point of a salvage before it is passed by.
    static constexpr unsigned kTries = 3;
    // Runs over a file whose carry met read errors, at most (at as many starts).
    static constexpr unsigned kPasses = 4;

    // How much one step does, and how damaged files are read (tests make reads fail).
    struct Settings {
        size_t rowsPerStep = 1000;  // rows read through a file's B-trees, at most
        size_t pagesPerStep = 32;   // leaf pages read, at most
        // How long a step works at most, beyond its row or page (0: as long as it takes), so
        // that a turn of the run loop stays within a frame's time.
        std::chrono::milliseconds stepTime{8};
        SqliteFileImage::ReaderWrap readerWrap;
    };
    // The settings of every carry of the process (tests change them).
    static Settings& settings();

    // The carry of the damaged files of the database at `file`, keeping at most `kept` of them.
    DamagedCarry(std::string file, size_t kept);
    ~DamagedCarry();
    DamagedCarry(const DamagedCarry&) = delete;
    DamagedCarry& operator=(const DamagedCarry&) = delete;

    // At the open of the store `db` (its schema up to date, no statement of it running): looks
    // at the damaged files there are, sets aside or removes what must go, and makes the first
    // step of each file waiting whose carry has not begun. Whether steps remain.
    bool begin(SqliteDb& db);

    // What a step came to.
    struct Stepped {
        bool more = false;  // steps remain
        size_t rows = 0;    // rows carried into the store
        // The store's own failure (a write that failed): the carry waits for the next start.
        platform::Status failure;
    };
    // One step of the carry under way, on the store `db` that begin() was given.
    Stepped step(SqliteDb& db);
    // Whether steps remain.
    bool pending() const { return current_ != nullptr || !queue_.empty(); }
    // Forgets the carry under way (the store's file is to be closed: what it holds of it goes
    // first); what was committed stays for a later begin().
    void reset();

    struct Job;

  private:
    // How the opening of a file's salvage went.
    enum class Opened {
        kOpen,
        kQuit,       // asked to stop
        kNothing,    // nothing of it reads as a database
        kReadError,  // nothing of it read, and reads failed: tried again at a later start
        kLater,      // not now (changed meanwhile, not there): looked at again at the next start
    };
    // How a file's carry ended.
    enum class Ending { kNone, kCarried, kAgain };

    // The carry's record of a file in the store, made when missing: its row id.
    platform::Result<int64_t> progressOf(SqliteDb& db, const DamagedFiles::Entry& e);
    // Opens the salvage of a file whose carry's record is in the store (noted before).
    platform::Result<std::unique_ptr<Job>> openJob(SqliteDb& db, const DamagedFiles::Entry& e,
                                                   Opened& how);
    // The first step of a file: false when the carry must stop for this run.
    bool survey(SqliteDb& db, const DamagedFiles::Entry& e);
    // Opens the salvage of the next file of the queue; false when none could be.
    bool openNext(SqliteDb& db);
    // Writes how far the job got (in the caller's transaction).
    platform::Status save(SqliteDb& db, Job& job);
    // The job's salvage is done: recorded as carried, or to be read again (in the caller's
    // transaction).
    platform::Result<Ending> finish(SqliteDb& db, Job& job);
    // After the commit of a job's last step: the log says so, the mark is taken off.
    void ended(const Job& job, Ending ending);
    // A file that shows nothing of a database is recorded as carried.
    void nothingReadable(SqliteDb& db, const DamagedFiles::Entry& e, const platform::Status& why);
    bool readErrorsAtOpen(SqliteDb& db, const DamagedFiles::Entry& e);
    // The note's records: `record` put in place of the file's (or the file's taken out when
    // none), written (logged when it cannot be).
    void note(const DamagedFiles::Entry& e, const std::optional<SalvageNote::Record>& record,
              bool durable);
    void writeNote(bool durable);
    std::optional<SalvageNote::Record> recordOf(const DamagedFiles::Entry& e) const;

    std::string file_;
    size_t kept_;
    DamagedFiles damaged_;
    SalvageNote note_;
    std::vector<SalvageNote::Record> records_;  // the note as this carry last wrote or read it
    bool noteFailed_ = false;                   // said in the log already
    std::deque<DamagedFiles::Entry> queue_;     // waiting, newest first
    std::unique_ptr<Job> current_;
};
