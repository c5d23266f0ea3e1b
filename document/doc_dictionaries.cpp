// The document's side of the dictionaries: the report dictionary read again
// for a report without a master table, and the data dictionary told of a
// table the designer opened.
#include "document/kz_doc.h"
#include "model/composite.h"
#include "model/data_dictionary.h"

namespace kz {

void CKzDoc::reloadReportDictionary() {
    if (CKzComposite* model = RecordModel()) model->dictionary->reload(*model);
}

void CKzDoc::updateDataDictionary(int slot, const std::string& keyExpression) {
    if (dataDictionary) dataDictionary->UpdateDataDictionary(slot, &keyExpression);
}

void CKzDoc::updateDataDictionaryCalc(const FieldEntry& calc) {
    if (dataDictionary) dataDictionary->UpdateDataDictionaryCalc(calc);
}

}  // namespace kz
