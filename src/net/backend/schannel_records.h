// What one decrypted record means for the Windows backend's TLS stream, apart from
// Schannel's types so that the decision is tested on its own: Wine's Schannel never gives
// the answer a real Windows gives to the server's close_notify.
#pragma once

namespace qlm::net::backend {

enum class RecordOutcome {
    data,       // a record, possibly without data; more may follow
    need_more,  // the record is not complete yet: read from the socket
    closed,     // the server's close_notify: the stream ended cleanly
    broken,     // anything else ends the stream as cut
};

// The outcome of a DecryptMessage status (a SECURITY_STATUS).
RecordOutcome record_outcome(long status);

}  // namespace qlm::net::backend
