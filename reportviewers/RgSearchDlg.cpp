/*
 * Sets up the modal search prompt with its title, field caption, case box and centring on its
 * owner.
 */
#include "reportviewers/RgSearchDlg.h"

namespace vandrel::reportviewers {

TSearchDlg::TSearchDlg(QWidget* owner)
    : TSearchTextForm(owner, QStringLiteral("SearchDlg"), QStringLiteral("Search for Text"), Position::OwnerFormCenter,
                      QStringLiteral("Search Text"), QStringLiteral("Match case")) {}

}  // namespace vandrel::reportviewers
