#include "store/schema.h"

namespace pennaroy {

Status init_database(Db& db) { return db.exec("PRAGMA foreign_keys = ON"); }

}  // namespace pennaroy
