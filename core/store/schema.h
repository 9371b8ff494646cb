#pragma once
#include "shell/result.h"
#include "store/db.h"

namespace pennaroy {

// Creates or migrates the schema on the connection (switches foreign keys
// on first). Safe to run on every open.
Status init_database(Db& db);

}  // namespace pennaroy
