/*
 * Wraps the ODBC C API in a Connection that owns an environment and a connection handle, and in
 * Statements that each own one statement handle on a connection. A Statement is prepared and gets
 * its parameters copied in by position. Only at execute are they bound to the handle, after any
 * earlier cursor is closed; the results are then read row by row with fetch and the column
 * getters. Each failing call stores the first diagnostic record, or a fixed fallback text, as the
 * object's lastError. open also records the database product so that callers can pick the SQL
 * dialect.
 */
#include "dictionary/odbc_connection.h"

#if defined(_WIN32)
#include <windows.h>
#endif
#include <sql.h>
#include <sqlext.h>

#include <cstring>
#include <vector>

namespace qlm::odbc {

namespace {
// Reads only the first record; state holds five characters plus a terminator. When the handle is
// null or no record can be read, state stays empty and the fallback text is used, so the text is
// never empty for the fallbacks passed here.
Diagnostic diagnosticOf(SQLSMALLINT handleType, SQLHANDLE handle, const char* fallback) {
    Diagnostic d;
    SQLCHAR state[6] = {};
    SQLINTEGER native = 0;
    SQLCHAR text[1024] = {};
    SQLSMALLINT length = 0;
    const SQLRETURN rc = handle == SQL_NULL_HANDLE
                             ? SQL_ERROR
                             : SQLGetDiagRec(handleType, handle, 1, state, &native, text, sizeof text, &length);
    if (SQL_SUCCEEDED(rc)) {
        // A non-empty state is what Dictionary treats as a failure after fetch and the column
        // reads.
        d.state = reinterpret_cast<const char*>(state);
        d.nativeError = static_cast<int32_t>(native);
        d.text = reinterpret_cast<const char*>(text);
    }
    if (d.text.empty()) d.text = fallback;
    return d;
}

bool ok(SQLRETURN rc) { return SQL_SUCCEEDED(rc); }
}  // namespace

bool isDuplicate(const Diagnostic& d) {
    // For example, a SQLite unique violation reported as HY000 with native error 19 counts as a
    // duplicate, while HY000 with any other native error does not.
    return d.state == "23000" || d.state == "23505" || (d.state == "HY000" && d.nativeError == 19);
}

Connection::~Connection() { close(); }

bool Connection::open(const std::string& connectString) {
    // Reopening releases any earlier handles first, so one Connection never holds two connections.
    close();
    error_ = {};
    SQLHENV env = SQL_NULL_HENV;
    if (!ok(SQLAllocHandle(SQL_HANDLE_ENV, SQL_NULL_HANDLE, &env))) {
        error_.text = "The ODBC driver manager cannot be used";
        return false;
    }
    // Asks for ODBC 3 behaviour before a connection handle is allocated; the result of this call
    // is not checked.
    SQLSetEnvAttr(env, SQL_ATTR_ODBC_VERSION, reinterpret_cast<SQLPOINTER>(SQL_OV_ODBC3), 0);
    SQLHDBC dbc = SQL_NULL_HDBC;
    if (!ok(SQLAllocHandle(SQL_HANDLE_DBC, env, &dbc))) {
        error_ = diagnosticOf(SQL_HANDLE_ENV, env, "Cannot allocate an ODBC connection");
        SQLFreeHandle(SQL_HANDLE_ENV, env);
        return false;
    }
    // A writable, zero-terminated copy, because the call takes a non-const SQLCHAR pointer; the
    // length passed excludes the terminator.
    std::vector<SQLCHAR> in(connectString.begin(), connectString.end());
    in.push_back(0);
    SQLCHAR out[1024];
    SQLSMALLINT outLength = 0;
    // SQL_DRIVER_NOPROMPT makes the driver fail instead of showing a dialog when the string lacks
    // details.
    const SQLRETURN rc = SQLDriverConnect(dbc, nullptr, in.data(), static_cast<SQLSMALLINT>(connectString.size()), out,
                                          sizeof out, &outLength, SQL_DRIVER_NOPROMPT);
    if (!ok(rc)) {
        error_ = diagnosticOf(SQL_HANDLE_DBC, dbc, "Cannot connect to the dictionary database");
        SQLFreeHandle(SQL_HANDLE_DBC, dbc);
        SQLFreeHandle(SQL_HANDLE_ENV, env);
        return false;
    }
    // The handles are stored only after success, so isOpen stays false after any failed open.
    env_ = env;
    dbc_ = dbc;
    // The product name is matched as a substring; a name that contains neither, or one that cannot
    // be read, leaves Other.
    backend_ = Backend::Other;
    SQLCHAR name[128] = {};
    SQLSMALLINT nameLength = 0;
    if (ok(SQLGetInfo(dbc, SQL_DBMS_NAME, name, sizeof name, &nameLength))) {
        const std::string dbms = reinterpret_cast<const char*>(name);
        if (dbms.find("SQLite") != std::string::npos) backend_ = Backend::SQLite;
        if (dbms.find("PostgreSQL") != std::string::npos) backend_ = Backend::PostgreSQL;
    }
    return true;
}

void Connection::close() {
    // The connection handle is disconnected and freed before its environment.
    if (dbc_ != nullptr) {
        SQLDisconnect(static_cast<SQLHDBC>(dbc_));
        SQLFreeHandle(SQL_HANDLE_DBC, static_cast<SQLHDBC>(dbc_));
        dbc_ = nullptr;
    }
    if (env_ != nullptr) {
        SQLFreeHandle(SQL_HANDLE_ENV, static_cast<SQLHENV>(env_));
        env_ = nullptr;
    }
}

bool Connection::execute(const std::string& sql) {
    // A temporary Statement; its error is copied into the Connection's lastError because the
    // Statement is destroyed on return.
    Statement statement(*this);
    if (!statement.prepare(sql) || !statement.execute()) {
        error_ = statement.lastError();
        return false;
    }
    return true;
}

bool Connection::setAutocommit(bool on) {
    // Without an open connection this returns false and leaves lastError untouched.
    if (!isOpen()) return false;
    const SQLRETURN rc =
        SQLSetConnectAttr(static_cast<SQLHDBC>(dbc_), SQL_ATTR_AUTOCOMMIT,
                          reinterpret_cast<SQLPOINTER>(static_cast<uintptr_t>(on ? SQL_AUTOCOMMIT_ON : SQL_AUTOCOMMIT_OFF)),
                          SQL_IS_UINTEGER);
    if (!ok(rc)) error_ = diagnosticOf(SQL_HANDLE_DBC, dbc_, "Cannot change the transaction mode");
    return ok(rc);
}

bool Connection::endTransaction(bool commitIt) {
    if (!isOpen()) return false;
    const SQLRETURN rc = SQLEndTran(SQL_HANDLE_DBC, static_cast<SQLHDBC>(dbc_), commitIt ? SQL_COMMIT : SQL_ROLLBACK);
    if (!ok(rc)) error_ = diagnosticOf(SQL_HANDLE_DBC, dbc_, "Cannot end the transaction");
    return ok(rc);
}

bool Connection::commit() { return endTransaction(true); }
bool Connection::rollback() { return endTransaction(false); }

Statement::~Statement() {
    if (stmt_ != nullptr) SQLFreeHandle(SQL_HANDLE_STMT, static_cast<SQLHSTMT>(stmt_));
}

// Returns false so that callers can write return failed(...) directly.
bool Statement::failed(const char* what) {
    error_ = diagnosticOf(SQL_HANDLE_STMT, stmt_, what);
    return false;
}

bool Statement::prepare(const std::string& sql) {
    error_ = {};
    if (!connection_.isOpen()) {
        error_.text = "The dictionary database is not open";
        return false;
    }
    // The handle is allocated once and kept; a later prepare puts new SQL on the same handle.
    if (stmt_ == nullptr) {
        SQLHSTMT stmt = SQL_NULL_HSTMT;
        if (!ok(SQLAllocHandle(SQL_HANDLE_STMT, static_cast<SQLHDBC>(connection_.handle()), &stmt))) {
            error_ = diagnosticOf(SQL_HANDLE_DBC, connection_.handle(), "Cannot allocate an ODBC statement");
            return false;
        }
        stmt_ = stmt;
    }
    std::vector<SQLCHAR> text(sql.begin(), sql.end());
    text.push_back(0);
    if (!ok(SQLPrepare(static_cast<SQLHSTMT>(stmt_), text.data(), static_cast<SQLINTEGER>(sql.size()))))
        return failed("Cannot prepare a statement");
    return true;
}

void Statement::bindText(int position, const std::string& text) {
    // Positions outside 1 to kMaxParameters are ignored. Each used slot keeps its value until it
    // is bound again, and is bound to the handle anew at every execute.
    if (position < 1 || position > kMaxParameters) return;
    Parameter& p = parameters_[position - 1];
    p.used = true;
    p.isText = true;
    p.text = text;
}

void Statement::bindInteger(int position, int32_t value) {
    if (position < 1 || position > kMaxParameters) return;
    Parameter& p = parameters_[position - 1];
    p.used = true;
    p.isText = false;
    p.integer = value;
}

bool Statement::execute() {
    error_ = {};
    if (stmt_ == nullptr) {
        error_.text = "No statement prepared";
        return false;
    }
    auto* stmt = static_cast<SQLHSTMT>(stmt_);
    // Closes any cursor left by the previous execute, so a kept statement can run again even
    // without closeCursor.
    SQLFreeStmt(stmt, SQL_CLOSE);
    // Bound here, so that the lengths live exactly as long as the execution reads them.
    SQLLEN lengths[kMaxParameters] = {};
    for (int i = 0; i < kMaxParameters; ++i) {
        Parameter& p = parameters_[i];
        if (!p.used) continue;
        SQLRETURN rc;
        if (p.isText) {
            // The length indicator gives the byte count, so the text needs no terminator; for
            // example, a 3-byte word binds with length 3 and column size 3.
            lengths[i] = static_cast<SQLLEN>(p.text.size());
            // Column size at least 1: some drivers refuse 0 for an empty text.
            const SQLULEN size = p.text.empty() ? 1 : p.text.size();
            rc = SQLBindParameter(stmt, static_cast<SQLUSMALLINT>(i + 1), SQL_PARAM_INPUT, SQL_C_CHAR, SQL_VARCHAR, size, 0,
                                  p.text.data(), static_cast<SQLLEN>(p.text.size()), &lengths[i]);
        } else {
            lengths[i] = 0;
            rc = SQLBindParameter(stmt, static_cast<SQLUSMALLINT>(i + 1), SQL_PARAM_INPUT, SQL_C_SLONG, SQL_INTEGER, 0, 0,
                                  &p.integer, 0, &lengths[i]);
        }
        // A bind failure stops before SQLExecute runs.
        if (!ok(rc)) return failed("Cannot bind a parameter");
    }
    const SQLRETURN rc = SQLExecute(stmt);
    // SQL_NO_DATA: a searched statement that touched no row.
    if (!ok(rc) && rc != SQL_NO_DATA) return failed("The statement failed");
    return true;
}

long long Statement::rowCount() {
    SQLLEN count = -1;
    // The result is -1 when there is no statement or the driver call fails; a driver may also
    // report -1 itself.
    if (stmt_ == nullptr || !ok(SQLRowCount(static_cast<SQLHSTMT>(stmt_), &count))) return -1;
    return static_cast<long long>(count);
}

bool Statement::fetch() {
    error_ = {};
    if (stmt_ == nullptr) return false;
    const SQLRETURN rc = SQLFetch(static_cast<SQLHSTMT>(stmt_));
    // The end of the result leaves lastError empty, which is how callers tell it apart from an
    // error.
    if (rc == SQL_NO_DATA) return false;
    if (!ok(rc)) return failed("Cannot read a row");
    return true;
}

// Reads the column in 512-byte pieces through repeated SQLGetData calls.
std::optional<std::string> Statement::text(int column) {
    std::string value;
    char chunk[512];
    for (;;) {
        SQLLEN length = 0;
        const SQLRETURN rc = SQLGetData(static_cast<SQLHSTMT>(stmt_), static_cast<SQLUSMALLINT>(column), SQL_C_CHAR, chunk,
                                        sizeof chunk, &length);
        // Reached after the last piece, or when the column was already read, which gives an empty
        // string.
        if (rc == SQL_NO_DATA) break;
        if (!ok(rc)) {
            failed("Cannot read a column");
            return std::nullopt;
        }
        // A NULL column gives no value and sets no error, unlike an empty text, which gives an
        // empty string.
        if (length == SQL_NULL_DATA) return std::nullopt;
        // A piece that did not fit comes back as 511 bytes plus a terminator; those bytes are kept
        // and the loop asks again. For example, a 600-byte value reports 600, keeps 511, and the
        // next call returns the last 89 bytes.
        if (rc == SQL_SUCCESS_WITH_INFO && (length == SQL_NO_TOTAL || length >= static_cast<SQLLEN>(sizeof chunk))) {
            value.append(chunk, sizeof chunk - 1);  // truncated: the rest comes with the next call
            continue;
        }
        value.append(chunk, static_cast<size_t>(length));
        break;
    }
    return value;
}

std::optional<int32_t> Statement::integer(int column) {
    SQLINTEGER value = 0;
    SQLLEN length = 0;
    // A fixed-size target needs no buffer length, so 0 is passed.
    const SQLRETURN rc =
        SQLGetData(static_cast<SQLHSTMT>(stmt_), static_cast<SQLUSMALLINT>(column), SQL_C_SLONG, &value, 0, &length);
    if (!ok(rc)) {
        failed("Cannot read a column");
        return std::nullopt;
    }
    // As with text, NULL gives no value and leaves lastError unset.
    if (length == SQL_NULL_DATA) return std::nullopt;
    return static_cast<int32_t>(value);
}

void Statement::closeCursor() {
    // Errors from closing are not reported.
    if (stmt_ != nullptr) SQLFreeStmt(static_cast<SQLHSTMT>(stmt_), SQL_CLOSE);
}

}  // namespace qlm::odbc
