/*{ "PASSES": [ { "WIDTH": "$WIDTH+" } ] }*/
