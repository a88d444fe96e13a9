// Holds a database file exclusively, as another program would, until its
// standard input closes: "hold_database FILE" prints "locked" once it holds it.
#include <sqlite3.h>

#include <cstdio>
#include <iostream>
#include <string>

int main(int argc, char** argv) {
    if (argc != 2) return 2;
    sqlite3* db = nullptr;
    if (sqlite3_open(argv[1], &db) != SQLITE_OK) return 1;
    const char* lock =
        "PRAGMA locking_mode=EXCLUSIVE; SELECT count(*) FROM sqlite_master; "
        "BEGIN EXCLUSIVE; COMMIT;";
    if (sqlite3_exec(db, lock, nullptr, nullptr, nullptr) != SQLITE_OK) return 1;
    std::cout << "locked" << std::endl;
    std::string line;
    while (std::getline(std::cin, line)) {
    }
    sqlite3_close(db);
    return 0;
}
