// The store for real players: PostgreSQL through libpq, every statement parameterised. Each
// request borrows one connection of a small pool; a connection the database dropped (a restart)
// is opened again on the next use.
#include <libpq-fe.h>

#include <condition_variable>
#include <type_traits>
#include <cstdio>
#include <mutex>

#include "Store.h"

namespace cloud {
namespace {

// Serves the Store interface from a PostgreSQL database through a fixed pool of connections. The
// constructor opens one connection, brings the schema up to date on it under a lock shared by all
// replicas, and leaves the rest of the pool to connect on first use. After that a request goes
// through with(), which lends a connection to a lambda; the lambda calls Connection::run, and the
// Result it gets back owns the libpq answer. Unavailable marks a lost database and may lead to one
// repeat, while another runtime_error means the statement itself was refused.
struct Migration {
  int version;
  const char* sql;
};
// Generated from tools/cloud/migrations/NNNN_*.sql, in order.
constexpr Migration kMigrations[] = {
#include "cloud_migrations.inc"
};
// Takes the last entry, so the generated table has to stay in ascending order of version and hold
// at least one migration.
constexpr int kLatestSchema = kMigrations[std::size(kMigrations) - 1].version;

// Any two replicas starting at once migrate one after the other.
constexpr const char* kMigrationLock = "742713";

// Owns one libpq result and clears it once; copying is deleted because two owners would clear the
// same pointer twice. A null result, which libpq gives when it is out of memory, reads as a fatal
// error, so ok() is false.
class Result {
 public:
  explicit Result(PGresult* r) : r_(r) {}
  ~Result() { PQclear(r_); }
  Result(const Result&) = delete;
  Result& operator=(const Result&) = delete;
  PGresult* get() const { return r_; }
  bool ok() const {
    const ExecStatusType s = PQresultStatus(r_);
    return s == PGRES_COMMAND_OK || s == PGRES_TUPLES_OK;
  }
  int rows() const { return PQntuples(r_); }
  std::string text(int row, int col) const { return PQgetvalue(r_, row, col); }
  // An SQL NULL comes back as empty text, which std::stoll rejects with std::invalid_argument, so
  // use this on columns that hold a number.
  int64_t integer(int row, int col) const { return std::stoll(PQgetvalue(r_, row, col)); }
  std::string error() const {
    std::string e = PQresultErrorMessage(r_);
    while (!e.empty() && (e.back() == '\n' || e.back() == ' ')) e.pop_back();
    return e;
  }

 private:
  PGresult* r_;
};

// Makes libpq's multi-line messages fit one log line: "a\nb\n" becomes "a b", since the last
// newline turns into a space and is then trimmed. Null gives an empty string.
std::string oneLine(const char* text) {
  std::string s = text ? text : "";
  for (char& c : s) {
    if (c == '\n') c = ' ';
  }
  while (!s.empty() && s.back() == ' ') s.pop_back();
  return s;
}

class Connection {
 public:
  explicit Connection(const std::string& url) : url_(url) {}
  ~Connection() {
    if (conn_) PQfinish(conn_);
  }
  // Opens (again) when needed; false when the database does not answer.
  bool ready() {
    // PQstatus reports what libpq last saw and does not ask the server, so a connection dropped
    // while idle still passes here and fails in the statement that follows.
    if (conn_ && PQstatus(conn_) == CONNECTION_OK) return true;
    if (conn_) PQfinish(conn_);
    // A database that does not answer holds no request for long; the URL's own settings win.
    const char* keys[] = {"connect_timeout", "options", "application_name", "dbname", nullptr};
    // The final 1 in the call below lets dbname hold a whole connection URL. libpq reads the
    // arrays from front to back and the last value wins, so url_ has to stay after the defaults it
    // may override.
    const char* values[] = {"5", "-c statement_timeout=10000", "crowdrun_cloud_server", url_.c_str(), nullptr};
    conn_ = PQconnectdbParams(keys, values, 1);
    // The database's notices ("already exists, skipping") are not the operator's business.
    PQsetNoticeProcessor(conn_, [](void*, const char*) {}, nullptr);
    if (PQstatus(conn_) == CONNECTION_OK) return true;
    // A failed attempt still leaves a connection object behind; it holds the message, and the next
    // ready() frees it before trying again.
    lastError_ = oneLine(PQerrorMessage(conn_));
    return false;
  }
  const std::string& lastError() const { return lastError_; }
  PGconn* get() const { return conn_; }

  // Runs one parameterised statement; throws Unavailable when the database is gone and
  // std::runtime_error for a refused statement.
  std::unique_ptr<Result> run(const char* sql, const std::vector<std::string>& params) {
    if (!ready()) throw Unavailable("the database does not answer: " + lastError_);
    std::vector<const char*> values;
    // These pointers borrow from params, which must stay alive and unchanged until PQexecParams
    // returns.
    for (const std::string& p : params) values.push_back(p.c_str());
    auto r = std::make_unique<Result>(
        PQexecParams(conn_, sql, int(values.size()), nullptr, values.data(), nullptr, nullptr, 0));
    if (r->ok()) return r;
    // The status tells the two failures apart: a broken connection becomes Unavailable, which
    // with() may repeat, and a refused statement on a live connection does not, as it would be
    // refused again.
    if (PQstatus(conn_) != CONNECTION_OK) throw Unavailable("the database connection was lost: " + r->error());
    throw std::runtime_error(r->error());
  }

 private:
  std::string url_;
  PGconn* conn_ = nullptr;
  std::string lastError_;
};

class PostgresStore final : public Store {
 public:
  PostgresStore(const std::string& url, int connections) : url_(url) {
    auto first = std::make_unique<Connection>(url);
    // Connecting here makes a wrong URL or a stopped database fail at startup, not at the first
    // request.
    if (!first->ready()) throw std::runtime_error("cannot connect to the database: " + first->lastError());
    migrate(*first);
    idle_.push_back(std::move(first));
    // Starts at 1 because the migrated connection is already in the pool: 4 connections means that
    // one plus three unopened. A count of 0 still leaves one, so with() has something to wait for.
    for (int i = 1; i < connections; ++i) idle_.push_back(std::make_unique<Connection>(url));
  }

  std::string kind() const override { return "postgresql"; }

  ConfigSnapshot config() override {
    return with([&](Connection& c) {
      const auto r = c.run("SELECT body::text, version FROM remote_config", {});
      ConfigSnapshot s;
      // Without exactly one row the snapshot keeps its defaults, an empty object at version 1.
      if (r->rows() == 1) {
        s.values = Json::parse(r->text(0, 0), nullptr, false);
        s.version = r->integer(0, 1);
      }
      return s;
    });
  }

  int64_t setConfig(const Json& values, bool onlyIfChanged) override {
    return with([&](Connection& c) {
      // SET expressions see the row as it was before the update, so the CASE compares the old body
      // with the new one. At version 7, equal values return 7 and different ones 8. The comparison
      // is on jsonb, where key order does not matter.
      const char* sql = onlyIfChanged
                            ? "UPDATE remote_config SET body = $1::jsonb, version = version + "
                              "(CASE WHEN body = $1::jsonb THEN 0 ELSE 1 END) RETURNING version"
                            : "UPDATE remote_config SET body = $1::jsonb, version = version + 1 RETURNING version";
      return c.run(sql, {values.dump()})->integer(0, 0);
    });
  }

  int64_t addEvents(const std::string& install, const std::vector<Event>& events) override {
    // One statement: the batch's new ids and the count of those seen before, atomically; a
    // batch that comes again after a lost answer inserts nothing and counts its duplicates.
    Json ids = Json::array(), names = Json::array(), times = Json::array(), params = Json::array();
    for (const Event& e : events) {
      ids.push_back(e.id);
      names.push_back(e.name);
      times.push_back(e.timeMs);
      params.push_back(e.params);
    }
    return with([&](Connection& c) {
      // ROWS FROM pairs the four arrays by position, which is why they are filled in step above.
      // PostgreSQL runs the dup update even though the final SELECT does not read it. With 10
      // events of which 3 ids are known, ins returns 7 rows, n is 7 and the counter grows by 3.
      const auto r = c.run(
          "WITH batch AS ("
          "  SELECT * FROM ROWS FROM (jsonb_array_elements_text($2::jsonb), jsonb_array_elements_text($3::jsonb),"
          "                           jsonb_array_elements_text($4::jsonb), jsonb_array_elements($5::jsonb))"
          "    AS b(id, name, time_ms, params)),"
          " ins AS (INSERT INTO events (id, install, name, time_ms, params)"
          "         SELECT id, $1, name, time_ms::bigint, params FROM batch ON CONFLICT (id) DO NOTHING RETURNING 1),"
          " kept AS (SELECT count(*) AS n FROM ins),"
          " dup AS (UPDATE counters SET value = value + ($6::bigint - kept.n) FROM kept"
          "         WHERE name = 'duplicates' AND kept.n < $6::bigint)"
          "SELECT n FROM kept",
          {install, ids.dump(), names.dump(), times.dump(), params.dump(), std::to_string(events.size())});
      return r->integer(0, 0);
    });
  }

  void registerToken(const std::string& tokenHash) override {
    with([&](Connection& c) {
      // The hash must be hexadecimal text, as decode refuses other characters. A second
      // registration of the same token changes nothing.
      c.run("INSERT INTO tokens (hash) VALUES (decode($1, 'hex')) ON CONFLICT DO NOTHING", {tokenHash});
      return 0;
    });
  }

  bool tokenKnown(const std::string& tokenHash) override {
    return with([&](Connection& c) {
      return c.run("SELECT 1 FROM tokens WHERE hash = decode($1, 'hex')", {tokenHash})->rows() == 1;
    });
  }

  std::vector<Message> messagesAfter(int64_t after, int limit) override {
    return with([&](Connection& c) {
      const auto r = c.run("SELECT seq, sender, data::text FROM messages WHERE seq > $1 ORDER BY seq LIMIT $2",
                           {std::to_string(after), std::to_string(limit)});
      std::vector<Message> out;
      for (int i = 0; i < r->rows(); ++i)
        out.push_back({r->integer(i, 0), r->text(i, 1), Json::parse(r->text(i, 2), nullptr, false)});
      return out;
    });
  }

  Message addMessage(const std::string& from, const Json& data) override {
    // Not repeated on a lost connection: the message may have been kept already.
    return with(
        [&](Connection& c) {
          const auto r = c.run("INSERT INTO messages (sender, data) VALUES ($1, $2::jsonb) RETURNING seq",
                               {from, data.dump()});
          return Message{r->integer(0, 0), from, data};
        },
        false);
  }

  StoreCounts counts(int eventLimit) override {
    return with([&](Connection& c) {
      StoreCounts out;
      const auto r = c.run(
          "SELECT (SELECT count(*) FROM events), (SELECT value FROM counters WHERE name = 'duplicates'),"
          " (SELECT count(*) FROM tokens)",
          {});
      out.eventCount = r->integer(0, 0);
      out.duplicates = r->integer(0, 1);
      out.tokens = r->integer(0, 2);
      // The id in the ORDER BY settles ties between events received at the same moment, so the
      // limited list comes out in a fixed order.
      const auto e = c.run(
          "SELECT json_build_object('id', id, 'install', install, 'name', name, 'timeMs', time_ms, 'params', params)"
          " FROM events ORDER BY received_at, id LIMIT $1",
          {std::to_string(eventLimit)});
      for (int i = 0; i < e->rows(); ++i) out.events.push_back(Json::parse(e->text(i, 0), nullptr, false));
      return out;
    });
  }

  bool healthy() override {
    try {
      // Goes through the pool like a request, so it waits for a free connection and gets one
      // reconnect before the answer is false.
      return with([&](Connection& c) { return c.run("SELECT 1", {})->rows() == 1; });
    } catch (const std::exception&) {
      return false;
    }
  }

 private:
  // Borrows a connection for one piece of work; a statement that met a dropped connection runs
  // once more on a fresh one when repeating it is harmless.
  template <class F>
  std::invoke_result_t<F&, Connection&> with(F&& work, bool repeatable = true) {
    std::unique_ptr<Connection> conn;
    {
      std::unique_lock lock(mutex_);
      // With the whole pool lent out, the caller blocks here until a GiveBack returns a
      // connection.
      freed_.wait(lock, [&] { return !idle_.empty(); });
      conn = std::move(idle_.back());
      idle_.pop_back();
    }
    // Returns the connection on a normal exit and on an exception alike; without it a throwing
    // statement would shrink the pool. It is declared after conn, so it runs while conn still
    // exists.
    struct GiveBack {
      PostgresStore& store;
      std::unique_ptr<Connection>& conn;
      ~GiveBack() {
        std::lock_guard lock(store.mutex_);
        store.idle_.push_back(std::move(conn));
        store.freed_.notify_one();
      }
    } giveBack{*this, conn};
    try {
      return work(*conn);
    } catch (const Unavailable&) {
      if (!repeatable) throw;
      // The connection is now marked bad, so run() reopens it through ready(). A second
      // Unavailable goes to the caller.
      return work(*conn);
    }
  }

  void migrate(Connection& c) {
    // The lock belongs to the database session, so it has to be taken and released on this same
    // connection.
    c.run("SELECT pg_advisory_lock($1)", {kMigrationLock});
    struct Unlock {
      Connection& c;
      ~Unlock() {
        try {
          c.run("SELECT pg_advisory_unlock($1)", {kMigrationLock});
        } catch (const std::exception&) {
        }
      }
    } unlock{c};
    c.run("CREATE TABLE IF NOT EXISTS schema_migrations (version integer PRIMARY KEY,"
          " applied_at timestamptz NOT NULL DEFAULT now())",
          {});
    // An empty table gives 0, so a new database runs all migrations numbered from 1 up. Reading it
    // after taking the lock shows what another replica has just applied.
    const int current = int(c.run("SELECT coalesce(max(version), 0) FROM schema_migrations", {})->integer(0, 0));
    if (current > kLatestSchema) {
      throw std::runtime_error("the database's schema is version " + std::to_string(current) +
                               ", newer than this server's " + std::to_string(kLatestSchema) +
                               "; run a newer server");
    }
    for (const Migration& m : kMigrations) {
      if (m.version <= current) continue;
      // Each migration and its record commit together, or not at all.
      Result r(PQexec(c.get(), (std::string("BEGIN;\n") + m.sql + "\nINSERT INTO schema_migrations (version) VALUES (" +
                                std::to_string(m.version) + ");\nCOMMIT;")
                                   .c_str()));
      if (!r.ok()) {
        const std::string error = r.error();
        // The failed text leaves its transaction open and aborted; until it is rolled back, the
        // unlock that follows on this connection would be refused.
        Result rollback(PQexec(c.get(), "ROLLBACK"));
        throw std::runtime_error("schema migration " + std::to_string(m.version) + " failed: " + oneLine(error.c_str()));
      }
      std::fprintf(stderr, "cloud-server: database schema migrated to version %d\n", m.version);
    }
  }

  std::string url_;
  std::mutex mutex_;
  std::condition_variable freed_;
  std::vector<std::unique_ptr<Connection>> idle_;
};

}  // namespace

std::unique_ptr<Store> makePostgresStore(const std::string& url, int connections) {
  return std::make_unique<PostgresStore>(url, connections);
}
bool postgresBuiltIn() { return true; }

}  // namespace cloud
