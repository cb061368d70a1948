# comfort_changelog_epoch(CHANGELOG RESULT): the date of the newest entry of a Debian changelog
# (its first " -- Name <mail>  Fri, 01 Jan 2027 18:00:00 +0000" line) in seconds since 1970,
# the time a release records for itself.
function(comfort_changelog_epoch changelog result)
    file(STRINGS "${changelog}" trailers REGEX "^ -- .*  [A-Z][a-z][a-z], ")
    list(GET trailers 0 trailer)
    if(NOT trailer MATCHES
        ", ([0-9][0-9]?) ([A-Z][a-z][a-z]) ([0-9]+) ([0-9][0-9]):([0-9][0-9]):([0-9][0-9]) ([-+])([0-9][0-9])([0-9][0-9])$")
        message(FATAL_ERROR "${changelog}: no date in its newest entry: ${trailer}")
    endif()
    set(matched "${CMAKE_MATCH_1}" "${CMAKE_MATCH_2}" "${CMAKE_MATCH_3}" "${CMAKE_MATCH_4}"
        "${CMAKE_MATCH_5}" "${CMAKE_MATCH_6}" "${CMAKE_MATCH_7}" "${CMAKE_MATCH_8}" "${CMAKE_MATCH_9}")
    set(names day month_name year hour minute second sign offset_hours offset_minutes)
    foreach(name value IN ZIP_LISTS names matched)
        # Without leading zeros, as numbers for math().
        string(REGEX REPLACE "^0+([0-9])" "\\1" ${name} "${value}")
    endforeach()
    set(months Jan Feb Mar Apr May Jun Jul Aug Sep Oct Nov Dec)
    list(FIND months "${month_name}" month)
    if(month LESS 0)
        message(FATAL_ERROR "${changelog}: no month ${month_name} in its newest entry")
    endif()
    # Days since 1970-01-01 of a date of the Gregorian calendar, counting years from March so
    # that the leap day comes last.
    if(month LESS 2)
        math(EXPR year "${year} - 1")
        math(EXPR shifted "${month} + 10")
    else()
        math(EXPR shifted "${month} - 2")
    endif()
    math(EXPR era "${year} / 400")
    math(EXPR year_of_era "${year} - ${era} * 400")
    math(EXPR day_of_year "(153 * ${shifted} + 2) / 5 + ${day} - 1")
    math(EXPR day_of_era
        "${year_of_era} * 365 + ${year_of_era} / 4 - ${year_of_era} / 100 + ${day_of_year}")
    math(EXPR days "${era} * 146097 + ${day_of_era} - 719468")
    # The time of day is local: east of Greenwich is ahead.
    math(EXPR offset "(${offset_hours} * 60 + ${offset_minutes}) * 60")
    if(sign STREQUAL "-")
        math(EXPR offset "0 - ${offset}")
    endif()
    math(EXPR epoch "${days} * 86400 + (${hour} * 60 + ${minute}) * 60 + ${second} - ${offset}")
    set(${result} "${epoch}" PARENT_SCOPE)
endfunction()
