// A write fault for a database the code under test opens later: a database file holding a trigger is refused
// at open, so the trigger that fails the write ("... BEGIN SELECT RAISE(ABORT, 'injected fault'); END") is
// planted in each connection of this process that opens the named file from now on, just after SQLite opened
// it, as a TEMP trigger of that connection. It acts as a trigger in the file would on every write through
// those connections, the file holds none, and no other process sees it. Planted while the object lives.
#pragma once

#include <sqlite3.h>

#include <algorithm>
#include <mutex>
#include <string>
#include <vector>

class PlantedFault {
  public:
    // `fileName`: the database's file name (the last part of its path); `createTrigger`: "CREATE TEMP TRIGGER
    // ..." on a table of that database.
    PlantedFault(std::string fileName, std::string createTrigger) {
        static const bool registered =
            sqlite3_auto_extension(reinterpret_cast<void (*)()>(&Plant)) == SQLITE_OK;
        (void)registered;
        const std::lock_guard lock(Mutex());
        Faults().push_back({std::move(fileName), std::move(createTrigger), this});
    }
    // The same for the common case: every `event` ("INSERT", "UPDATE", "DELETE") on the table fails.
    static PlantedFault FailOn(std::string fileName, const std::string& event, const std::string& table) {
        return PlantedFault(std::move(fileName), "CREATE TEMP TRIGGER \"fail_" + event + "_" + table +
                                                     "\" BEFORE " + event + " ON \"" + table +
                                                     "\" BEGIN SELECT RAISE(ABORT, 'injected fault'); END");
    }
    PlantedFault(PlantedFault&& other) noexcept {
        const std::lock_guard lock(Mutex());
        for (Fault& f : Faults()) {
            if (f.owner == &other) {
                f.owner = this;
            }
        }
    }
    PlantedFault(const PlantedFault&) = delete;
    PlantedFault& operator=(const PlantedFault&) = delete;
    PlantedFault& operator=(PlantedFault&&) = delete;
    ~PlantedFault() {
        const std::lock_guard lock(Mutex());
        std::erase_if(Faults(), [this](const Fault& f) { return f.owner == this; });
    }

  private:
    struct Fault {
        std::string fileName;
        std::string createTrigger;
        const PlantedFault* owner;
    };
    static std::mutex& Mutex() {
        static std::mutex mutex;
        return mutex;
    }
    static std::vector<Fault>& Faults() {
        static std::vector<Fault> faults;
        return faults;
    }
    // Runs for every connection SQLite opens in this process. A trigger whose table the database lacks is
    // left out: the open goes on as it would.
    static int Plant(sqlite3* db, char**, const void*) {
        const char* file = sqlite3_db_filename(db, "main");
        const std::string path = file != nullptr ? file : "";
        std::vector<std::string> statements;
        {
            const std::lock_guard lock(Mutex());
            for (const Fault& f : Faults()) {
                if (path.size() > f.fileName.size() && path.ends_with("/" + f.fileName)) {
                    statements.push_back(f.createTrigger);
                }
            }
        }
        for (const std::string& s : statements) {
            sqlite3_exec(db, s.c_str(), nullptr, nullptr, nullptr);
        }
        return SQLITE_OK;
    }
};
