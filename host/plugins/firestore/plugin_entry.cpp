// The entry of the document database's own library: the host loads it after
// its window shows and creates the client through this function.
#include "host/plugins/firestore/firestore_document_database.h"

#include <QtGlobal>

extern "C" Q_DECL_EXPORT quorvel::IDocumentDatabase *quorvel_create_document_database()
{
    return new quorvel::firestore::FirestoreDocumentDatabase();
}
