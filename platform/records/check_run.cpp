// SPDX-License-Identifier: MIT
#include "platform/records/check_run.h"

#include "ground/quoted.h"
#include "platform/records/replay_end.h"
#include "platform/records/summary.h"

namespace zumi {

int check_records(const std::vector<std::string>& files, std::ostream& out, std::ostream& errors) {
    bool unread = false, failed = false;
    for (const std::string& file : files) {
        Script record;
        try {
            record = load_record(file);
        } catch (const ScriptError& e) {
            errors << "zumidox: " << e.what() << '\n';
            unread = true;
            // The files after an unreadable one are still checked; the flag carries the failure to
            // the result.
            continue;
        }
        const int cut = record.cut_in_line;
        RecordCheck check;
        try {
            check = check_record(record);
        } catch (const ScriptError& e) {
            errors << "zumidox: " << e.what() << '\n';  // it changed while it was checked
            unread = true;
            continue;
        }
        out << escaped(file) << ": " << check_line(check);
        if (cut != 0) out << " (cut in line " << cut << ": checked to the line before)";
        out << '\n';
        // A cut alone does not count as failed: it is told on the line, and the result follows
        // from the fault found in what was read.
        failed = failed || !check.fault.empty();
    }
    out.flush();
    // Unread outweighs failed: one unreadable file and one that parts from its game give 2, not 3.
    return unread ? 2 : failed ? 3 : 0;
}

}  // namespace zumi
