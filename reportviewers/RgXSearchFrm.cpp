/*
 * Builds the page-document viewer's search window on the shared form.
 */
#include "reportviewers/RgXSearchFrm.h"

namespace vandrel::reportviewers {

TRgXSearchDlg::TRgXSearchDlg(QWidget* owner)
    : TSearchTextForm(owner, QStringLiteral("RgXSearchDlg"), QStringLiteral("RGX Text Search"), Position::ScreenCenter,
                      QStringLiteral("Search for :"), QStringLiteral("Match Case")) {}

bool TRgXSearchDlg::Execute() {
  // Only Search ends with 1, so closing the window counts as cancelling.
  Cancelled = ShowModal() != 1;
  return !Cancelled;
}

}  // namespace vandrel::reportviewers
