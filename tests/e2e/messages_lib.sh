# The texts of the catalogue messages that the shell tests expect (sourced, not run).

MSG_87() { printf 'The argument "%s" is not accepted. After the system name give /u and a user ID, /p and a password, or /c.' "$1"; }
MSG_1421='The user ID after /u is too long. A user ID has at most 10 bytes.'
MSG_1422='The password after /p is too long. A password has at most 256 bytes.'
MSG_1441='The default logon of the system has been set.'
MSG_1442='The user ID is missing. After the system name give /u followed by the user ID. orvlogon /? shows how to use the command.'
MSG_1443='The password is missing. Give /p followed by the password. orvlogon /? shows how to use the command.'
MSG_1463='The default logon has been cleared.'
MSG_1464='The default logon could not be set: '
MSG_1465='The default logon could not be cleared: '
MSG_1468='The change has not been recorded: '
MSG_1466='The system name is too long. A system name has at most 235 bytes.'
MSG_1469() { printf '%s came while the vault was being changed. The change was completed or taken back first, so the message above says what the vault holds; the command ends now.' "$1"; }
